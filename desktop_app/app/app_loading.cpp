// Making a file the current video, and the output folder.
#include <QFileInfo>

#include <algorithm>
#include <exception>

#include "desktop_app/app/app.h"
#include "desktop_app/app/detect_panel.h"
#include "desktop_app/app/drop_payload.h"
#include "desktop_app/app/timeline_panel.h"
#include "desktop_app/app/video_files.h"
#include "desktop_app/platform/open_folder.h"
#include "desktop_app/widgets/seconds_slider.h"
#include "edit_engine/output/output_paths.h"
#include "edit_engine/rules/time_text.h"
#include "media_tools/text/text.h"

namespace vidprune {
namespace {

QFileInfo file_info(const std::string& path) { return QFileInfo(QString::fromStdString(path)); }

std::string rule_counts(const RuleSet& rules) {
  return "删单帧 " + std::to_string(rules.frame_points.size()) + " 个，删时间段 " +
         std::to_string(rules.range_list.size()) + " 个";
}

// The rules kept for a video: the frame rules on its frames, the ranges cut
// at its end; the lines of those it loses or cuts, for the question.
struct RulesForVideo {
  RuleSet kept;
  std::vector<std::string> outside;
};

RulesForVideo rules_for_video(const RuleSet& rules, const FrameTimeline& frames, double duration) {
  RulesForVideo out;
  for (double t : rules.frame_points) {
    if (frames.count() == 0 || frames.holds(t))
      out.kept.frame_points.push_back(t);
    else
      out.outside.push_back("删单帧 " + format_time(t) + "（去掉）");
  }
  for (const TimeRange& r : rules.range_list) {
    const std::string line = "删时间段 " + format_time(r.start) + " → " + format_time(r.end);
    if (duration > 0 && r.start >= duration) {
      out.outside.push_back(line + "（去掉）");
    } else if (duration > 0 && r.end > duration) {
      out.kept.range_list.push_back({r.start, duration});
      out.outside.push_back(line + "（截到视频结尾）");
    } else {
      out.kept.range_list.push_back(r);
    }
  }
  return out;
}

}  // namespace

void App::add_one_file() {
  const std::string path = ask_open_file("选择视频文件", open_video_filter());
  if (path.empty()) return;
  // Whatever was chosen is read: a file that is no video says so.
  inputs.clear();
  _set_current_file(path);
}

std::vector<std::string> App::_split_drop_paths(std::string_view payload) {
  if (payload.empty()) return {};
  if (auto items = split_tcl_list(payload)) return *std::move(items);
  return split_payload_loosely(payload);
}

void App::_on_drop_video(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  // The first video by its name; else the first file, whose probe tells why
  // it is none.
  const auto first = std::find_if(paths.begin(), paths.end(), [](const std::string& p) { return is_video_path(p); });
  const std::string& path = first != paths.end() ? *first : paths.front();
  if (!file_info(path).isDir()) _set_current_file(path);
}

void App::_on_drop_outdir(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  std::string dir = paths.front();
  if (file_info(dir).isFile()) dir = folder_of(dir);
  if (file_info(dir).isDir()) out_dir.set(dir);
}

// The probe runs on the loader's thread; the video becomes the current one
// only once it has succeeded (_on_video_loaded).
void App::_set_current_file(const std::string& path) {
  file_info_var.set("读取中…");
  loader.load(path);
}

void App::_on_video_loaded(const std::string& path, const VideoFacts& facts) {
  const std::string rules_of = rules_video;
  current_path = path;
  inputs = {path};
  current_dur = facts.duration;
  current_fps = facts.fps;
  current_incomplete = facts.incomplete;
  timeline = facts.frames;
  current_size = facts.size;
  preview->set_video({path, facts.size});
  cur_sec = 0.0;
  _set_time_entry(0.0);
  slider->set_seconds_range(0.0, std::max(0.0001, current_dur));
  slider->set_seconds(0.0);
  timeline_panel->set_video(facts);

  file_name_var.set(file_name_of(path));
  _show_video_facts();
  // A file cut short (an interrupted download) is edited as far as it can
  // be read: said once as it loads, and kept beside its facts.
  if (!current_incomplete.empty())
    show_warning("文件不完整", "“" + file_name_of(path) + "”：" + current_incomplete + "。\n只有这一部分能被预览和处理。");

  // Still the start-up default (or blank): follow the video to its folder.
  const std::string out = trim_unicode_space(out_dir.get());
  if (out.empty() || out.ends_with("output_edit")) out_dir.set(folder_of(path));

  // The findings were of the video before.
  if (auto* panel = findChild<DetectPanel*>()) panel->forget_findings();

  // The rules' lines and marks name the frames of this video from now on.
  const bool other = !rules_of.empty() && rules_of != path;
  const RuleSet rules_now = rules->current();
  if (other && !(rules_now.frame_points.empty() && rules_now.range_list.empty()))
    _ask_about_rules_of(rules_of);
  else
    _drop_rules_outside();
  rules_video = path;
  rules->_refresh_points_box();
  rules->_refresh_ranges_box();

  refresh_preview();
  _save_edit();
}

void App::_ask_about_rules_of(const std::string& other_video) {
  const RuleSet now = rules->current();
  const RulesForVideo fit = rules_for_video(now, timeline, current_dur);
  std::string text = "当前的规则（" + rule_counts(now) + "）是为“" + file_name_of(other_video) +
                     "”添加的。\n要把它们用于刚载入的“" + file_name_of(current_path) + "”吗？";
  if (!fit.outside.empty()) {
    text += "\n\n以下规则超出了这个视频，保留时会被去掉或截短：";
    for (const std::string& line : fit.outside) text += "\n  " + line;
  }
  text += "\n\n（两种选择都可以撤销。）";
  const int keep = 0;
  if (ask_choice("规则属于另一个视频", text, {"保留规则", "清空规则"}, 1) == keep)
    rules->replace(fit.kept);
  else
    rules->clear_rules();
}

// Rules that came before their video was read (a restored edit, a rules file
// loaded with no video) are held to it once it is, as typed ones are: what
// lies outside it goes, and the user is told.
void App::_drop_rules_outside() {
  const RulesForVideo fit = rules_for_video(rules->current(), timeline, current_dur);
  if (fit.outside.empty()) return;
  rules->replace(fit.kept);
  std::string text = "以下规则超出了“" + file_name_of(current_path) + "”，已去掉或截短（可撤销）：";
  for (const std::string& line : fit.outside) text += "\n  " + line;
  show_warning("提示", text);
}

void App::_on_load_failed(const std::string& path, const std::string& message) {
  _show_video_facts();  // the video loaded before stays, with all it shows
  show_error("读取失败", "无法载入“" + file_name_of(path) + "”：\n" + message);
}

void App::_on_rules_changed() {
  if (!current_path.empty()) rules_video = current_path;
  _save_edit();
}

void App::_show_video_facts() {
  file_info_var.set(current_path.empty() ? std::string(NO_VIDEO_FACTS)
                                         : "时长：" + format_time(current_dur) + "    帧率：" +
                                               format_fixed(current_fps, 3) + " fps" +
                                               (current_incomplete.empty() ? "" : "    " + current_incomplete));
}

void App::choose_out() {
  const std::string dir = ask_directory("选择输出目录");
  if (!dir.empty()) out_dir.set(dir);
}

void App::open_output_folder() {
  const std::string dir = trim_unicode_space(out_dir.get());
  if (dir.empty()) return;
  try {
    open_folder(dir);
  } catch (const std::exception& e) {
    show_error("无法打开输出目录", e.what());
  }
}

}  // namespace vidprune
