/*
 * Sets up the main window, carries it through closing, and passes its messages and dialogs on to
 * Qt. The constructor sizes the window and then builds the widgets. closeEvent lets an idle window
 * go; during a run it asks, requests a stop and leaves the closing to _on_run_ended. The two share
 * close_after_run_, and processing decides which way a close goes.
 */
#include "desktop_app/app/app.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <filesystem>
#include <system_error>

#include "desktop_app/platform/dpi_awareness.h"
#include "desktop_app/widgets/screen_fit.h"
#include "media_tools/process/platform.h"

namespace vidprune {
namespace {

std::string working_dir() {
  std::error_code ec;
  const std::u8string dir = std::filesystem::current_path(ec).u8string();
  // current_path reports failure through ec instead of throwing; the empty result then makes the
  // default output folder the relative "output_edit".
  return ec ? std::string() : std::string(dir.begin(), dir.end());
}

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

std::string default_out_dir(std::string_view working_dir) {
  std::string dir(working_dir);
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

void App::closeEvent(QCloseEvent* event) {
  if (!processing) {
    event->accept();
    return;
  }
  // The event loop goes on while the run stops; the worker's end closes.
  event->ignore();
  // A second close while the run is stopping is ignored without asking again.
  if (close_after_run_ || !ask_yes_no("提示", "正在处理，确定要停止并退出吗？")) return;
  close_after_run_ = true;
  stop();
}

void App::_on_run_ended() {
  // processing has to be false before close is called, or closeEvent would ignore that close as
  // well.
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

std::string App::ask_open_file(const std::string& title) {
  return QFileDialog::getOpenFileName(this, q(title)).toStdString();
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

}  // namespace vidprune
