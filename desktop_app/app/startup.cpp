#include "desktop_app/app/startup.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>

#include "desktop_app/platform/qt_translation.h"

namespace vidprune {
namespace {

std::string g_console_text;  // written by the message handler below
QtMessageHandler g_qt_handler = nullptr;

void write_console_text() {
  std::fwrite(g_console_text.data(), 1, g_console_text.size(), stdout);
  std::fflush(stdout);
}

// Qt ends the process with a fatal message when it cannot open its display
// (no X server, no Wayland compositor, a plugin that fails). That is the
// one sure sign that no box can be shown, so the console text is written
// then and the process ends as a failed check ends.
void on_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    write_console_text();
    std::_Exit(1);
  }
  if (g_qt_handler) g_qt_handler(type, context, text);
}

// Platforms that open no window anyone could see; a box there would wait
// for ever.
bool is_invisible_platform(const QString& name) {
  return name == "offscreen" || name == "minimal" || name == "minimalegl";
}

}  // namespace

std::string startup_box_text(std::string_view reason) {
  return "请先安装 FFmpeg/FFprobe 并加入系统 PATH。\n" + std::string(reason);
}

std::string startup_console_text(std::string_view reason) {
  return "请安装 FFmpeg/FFprobe 并加入 PATH： " + std::string(reason) + "\n";
}

int report_startup_failure(char* argv0, const std::string& reason) {
  g_console_text = startup_console_text(reason);
  g_qt_handler = qInstallMessageHandler(on_qt_message);
  int argc = 1;
  char* argv[] = {argv0, nullptr};
  QApplication app(argc, argv);
  install_qt_chinese(app);
  qInstallMessageHandler(g_qt_handler);
  if (is_invisible_platform(QGuiApplication::platformName())) {
    write_console_text();
  } else {
    QMessageBox::critical(nullptr, QString::fromUtf8(STARTUP_BOX_TITLE),
                          QString::fromStdString(startup_box_text(reason)));
  }
  return 1;
}

}  // namespace vidprune
