// The desktop program: check the FFmpeg programs, then show the main window
// until it is closed. Reads no command-line arguments.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "desktop_app/app/app.h"
#include "desktop_app/platform/qt_translation.h"
#include "desktop_app/app/startup.h"
#include "media_tools/ffmpeg/tool_check.h"

int main(int, char** argv) {
  if (const auto failure = vidprune::check_tools())
    return vidprune::report_startup_failure(argv[0], *failure);
  int argc = 1;  // Qt's own options are not read either
  char* args[] = {argv[0], nullptr};
  QApplication application(argc, args);
  vidprune::install_qt_chinese(application);
  auto app = std::make_unique<vidprune::App>();
  app->show();
  app->offer_restore();  // the edit left last time, if any
  const int status = application.exec();
  // The window is closed: a run has ended before (closing asks to stop it).
  // Destroying App ends what still works for it (a probe, the preview's
  // grabs and decodes) without waiting for their threads; ending here,
  // without the program's other destructors, keeps those threads from
  // meeting objects torn down under them.
  app.reset();
  std::fflush(nullptr);
  std::_Exit(status);
}
