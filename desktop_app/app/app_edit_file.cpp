// Keeping the edit: saved on every change and offered back at the next
// start, rules saved to and loaded from a file, and the edit as a
// vidprune-cli command line.
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>

#include <exception>

#include "desktop_app/app/app.h"
#include "desktop_app/app/cli_command.h"
#include "desktop_app/app/edit_json.h"
#include "desktop_app/app/edit_slot.h"
#include "desktop_app/platform/shell_quote.h"
#include "edit_engine/output/output_paths.h"
#include "media_tools/files/regular_file.h"
#include "media_tools/text/text.h"

namespace vidprune {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// Far more than any edit holds (100,000 ranges take a few MB).
constexpr std::size_t EDIT_FILE_LIMIT = 256u << 20;

// The whole file, or the reason it cannot be read; what is not a plain file
// (a named pipe would block the window for ever) is refused unread.
QByteArray read_file(const std::string& path) {
  try {
    const std::string bytes = read_plain_file(path, EDIT_FILE_LIMIT);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
  } catch (const std::runtime_error& e) {
    throw EditFileError(e.what());
  }
}

std::string rule_counts(const RuleSet& rules) {
  return "删单帧 " + std::to_string(rules.frame_points.size()) + " 个，删时间段 " +
         std::to_string(rules.range_list.size()) + " 个";
}

}  // namespace

QString App::_edit_file_path() {
  // This instance's own: another one running beside it keeps its own.
  return claim_edit_file(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

SavedEdit App::_current_edit() const {
  return {current_path, out_dir.get(), switches(), rules ? rules->current() : RuleSet{}};
}

void App::_save_edit() {
  if (restoring_) return;  // the edit being restored is saved once it is whole
  edit_saver_.request();
}

void App::_flush_saved_edit() { edit_saver_.flush(); }

void App::offer_restore() {
  SavedEdit saved;
  try {
    saved = read_saved_edit(read_file(_edit_file_path().toStdString()));
  } catch (const std::exception&) {
    return;  // none, or one this program cannot read: nothing to offer
  }
  const bool empty = saved.video.empty() && saved.rules.frame_points.empty() && saved.rules.range_list.empty();
  if (empty) return;
  const std::string video = saved.video.empty() ? "（未载入视频）" : file_name_of(saved.video);
  if (!ask_yes_no("恢复上次的编辑？", "恢复上次的编辑？\n\n视频：" + video + "\n" + rule_counts(saved.rules))) {
    edit_saver_.discard();
    return;
  }
  restoring_ = true;
  out_dir.set(saved.out_dir);
  set_switches(saved.switches);
  rules->replace(saved.rules);
  rules_video = saved.video;  // the restored rules are the saved video's
  restoring_ = false;
  if (!saved.video.empty()) _set_current_file(saved.video);
  _save_edit();
}

void App::save_rules() {
  std::string path = ask_save_file("保存规则");
  if (path.empty()) return;
  if (ext_of(path).empty()) path += ".json";
  try {
    write_file_atomically(q(path), rules_file_json(rules->current(), timeline));
  } catch (const std::exception& e) {
    show_error("保存规则失败", e.what());
  }
}

void App::load_rules() {
  const std::string path = ask_open_file("载入规则");
  if (path.empty()) return;
  try {
    RuleSet loaded = read_rules_file(read_file(path));
    // Its frames are checked as typed ones are: each a frame of the video.
    if (!current_path.empty()) frames_named(loaded.frame_points, timeline);
    rules->replace(std::move(loaded));
  } catch (const std::exception& e) {
    show_error("载入规则失败", e.what() + std::string("\n当前的规则没有改变。"));
  }
}

void App::copy_command_line() {
  if (current_path.empty()) {
    show_warning("提示", "请先添加视频。");
    return;
  }
  if (rules->frame_points.empty() && rules->range_list.empty()) {
    show_warning("提示", "请先添加“删单帧”或“删时间段”规则。");
    return;
  }
  const std::string line = shell_command_line(cli_arguments(current_path, video_settings(), rules->current()));
  QGuiApplication::clipboard()->setText(q(line));
}

}  // namespace vidprune
