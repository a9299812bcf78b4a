// Making a file the current video, and the output folder.
#include <QFileInfo>

#include <algorithm>
#include <exception>

#include "desktop_app/app/app.h"
#include "desktop_app/app/drop_payload.h"
#include "desktop_app/app/timeline_panel.h"
#include "desktop_app/platform/open_folder.h"
#include "desktop_app/widgets/seconds_slider.h"
#include "edit_engine/output/output_paths.h"
#include "edit_engine/rules/time_text.h"
#include "media_tools/text/text.h"

namespace vidprune {
namespace {

// Only the name counts; the file itself is not looked at.
bool is_video_path(const std::string& path) {
  const std::string ext = ext_of(path);
  return std::find(VIDEO_EXTS.begin(), VIDEO_EXTS.end(), ext) != VIDEO_EXTS.end();
}

QFileInfo file_info(const std::string& path) { return QFileInfo(QString::fromStdString(path)); }

}  // namespace

void App::add_one_file() {
  const std::string path = ask_open_file("选择视频文件");
  if (path.empty()) return;
  // Another file silently unloads nothing: the current video stays, and a
  // run falls back to it while inputs is empty.
  inputs.clear();
  if (is_video_path(path)) _set_current_file(path);
}

std::vector<std::string> App::_split_drop_paths(std::string_view payload) {
  if (payload.empty()) return {};
  if (auto items = split_tcl_list(payload)) return *std::move(items);
  return split_payload_loosely(payload);
}

void App::_on_drop_video(const std::vector<std::string>& paths) {
  const auto first = std::find_if(paths.begin(), paths.end(), is_video_path);
  if (first != paths.end()) _set_current_file(*first);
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
  current_path = path;
  inputs = {path};
  current_dur = facts.duration;
  current_fps = facts.fps;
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

  // Still the start-up default (or blank): follow the video to its folder.
  const std::string out = trim_unicode_space(out_dir.get());
  if (out.empty() || out.ends_with("output_edit")) out_dir.set(folder_of(path));

  refresh_preview();
  _save_edit();
}

void App::_on_load_failed(const std::string& message) {
  _show_video_facts();  // the video loaded before stays, with all it shows
  show_error("读取失败", message);
}

void App::_show_video_facts() {
  file_info_var.set(current_path.empty() ? std::string(NO_VIDEO_FACTS)
                                         : "时长：" + format_time(current_dur) + "    帧率：" +
                                               format_fixed(current_fps, 3) + " fps");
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
