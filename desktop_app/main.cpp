// The desktop program: check the FFmpeg programs, then show the main window
// until it is closed. Reads no command-line arguments.
#include <QApplication>

#include <cstdio>
#include <cstdlib>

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
  vidprune::App app;
  app.show();
  const int status = application.exec();
  // Closing the window ends the process at once. A batch worker or a preview
  // thread may still be running (waiting for its ffmpeg); ending here, without
  // running destructors, keeps them from meeting objects torn down under
  // them, and nothing waits for them.
  std::fflush(nullptr);
  std::_Exit(status);
}
