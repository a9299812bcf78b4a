/*
 * Sets up the main window and supplies what its other operations share: the switches as one value,
 * the run's settings, the dialogs and the closing sequence. The constructor sets the output folder
 * from the working folder before it builds the widgets. Closing during a run takes two passes:
 * closeEvent notes the wish and asks for a stop, then _on_run_ended closes the window.
 */
#include "desktop_app/app/app.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "desktop_app/platform/dpi_awareness.h"
#include "desktop_app/widgets/screen_fit.h"
#include "media_tools/process/platform.h"
#include "media_tools/text/text.h"

namespace vidprune {
namespace {

std::string working_dir() {
  // On failure ec is set and the caller gets an empty text instead of an exception.
  std::error_code ec;
  const std::u8string dir = std::filesystem::current_path(ec).u8string();
  return ec ? std::string() : std::string(dir.begin(), dir.end());
}

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

std::string default_out_dir(std::string_view working_dir) {
  std::string dir(working_dir);
  // An empty folder gets no separator: the result is then the relative "output_edit", not a path
  // that begins with a separator.
  if (!dir.empty() && std::string_view(PATH_SEPARATORS).find(dir.back()) == std::string_view::npos)
    dir += PATH_SEPARATORS[0];
  return dir + "output_edit";
}

App::App() : out_dir(default_out_dir(working_dir())) {
  setWindowTitle(QString::fromUtf8(APP_TITLE));
  size_within_screen(this, {1380, 900}, {1200, 760});
  declare_dpi_awareness();
  _build_ui();
}

void App::_set_processing_state(bool running) {
  processing = running;
  // The buttons are null until _build_ui has made them.
  if (start_btn) start_btn->setEnabled(!running);
  if (stop_btn) stop_btn->setEnabled(running);
}

EditSwitches App::switches() const {
  return {keep_audio.get(), copy_audio.get(), smart_render.get(), drag_preview.get(), auto_point_on_drag.get()};
}

void App::set_switches(const EditSwitches& switches) {
  keep_audio.set(switches.keep_audio);
  copy_audio.set(switches.copy_audio);
  smart_render.set(switches.smart_render);
  drag_preview.set(switches.drag_preview);
  auto_point_on_drag.set(switches.auto_point_on_drag);
}

VideoSettings App::video_settings() const {
  const EditSwitches s = switches();
  // The two preview switches play no part in a run and stay out.
  return {trim_unicode_space(out_dir.get()), s.keep_audio, s.copy_audio, s.smart_render};
}

void App::closeEvent(QCloseEvent* event) {
  if (!processing) {
    event->accept();
    return;
  }
  // The event loop goes on while the run stops; the worker's end closes.
  event->ignore();
  // A further close while the stop is under way is ignored without a second question; answering no
  // leaves the run going.
  if (close_after_run_ || !ask_yes_no("提示", "正在处理，确定要停止并退出吗？")) return;
  close_after_run_ = true;
  stop();
}

void App::_on_run_ended() {
  // Must come before the close below: closeEvent refuses to close while processing is true.
  _set_processing_state(false);
  // Queued: after the run's last progress text, which was posted after this.
  if (close_after_run_) QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

void App::show_error(const std::string& title, const std::string& text) {
  QMessageBox::critical(this, q(title), q(text));
}

void App::show_warning(const std::string& title, const std::string& text) {
  QMessageBox::warning(this, q(title), q(text));
}

std::string App::ask_open_file(const std::string& title, const std::string& filter) {
  return QFileDialog::getOpenFileName(this, q(title), {}, q(filter)).toStdString();
}

std::string App::ask_directory(const std::string& title) {
  return QFileDialog::getExistingDirectory(this, q(title)).toStdString();
}

std::string App::ask_save_file(const std::string& title) {
  return QFileDialog::getSaveFileName(this, q(title), {}, "规则文件 (*.json)").toStdString();
}

bool App::ask_yes_no(const std::string& title, const std::string& text) {
  return QMessageBox::question(this, q(title), q(text)) == QMessageBox::Yes;
}

int App::ask_choice(const std::string& title, const std::string& text, const std::vector<std::string>& buttons,
                    int escape) {
  QMessageBox box(QMessageBox::Question, q(title), q(text), QMessageBox::NoButton, this);
  std::vector<QAbstractButton*> added;
  for (const std::string& b : buttons) added.push_back(box.addButton(q(b), QMessageBox::AcceptRole));
  // An escape outside the list, such as -1, leaves the box without a set escape or default button;
  // otherwise Esc and Enter both start out on that answer.
  if (escape >= 0 && std::size_t(escape) < added.size()) {
    box.setEscapeButton(added[escape]);
    box.setDefaultButton(static_cast<QPushButton*>(added[escape]));
  }
  box.exec();
  // All buttons share one role, so the pointer tells them apart: of three buttons, a click on the
  // second returns 1.
  const auto chosen = std::find(added.begin(), added.end(), box.clickedButton());
  return chosen == added.end() ? escape : static_cast<int>(chosen - added.begin());
}

}  // namespace vidprune
