// The desktop program: check the FFmpeg programs, then show the main window
// until it is closed. Reads no command-line arguments.
#include <QApplication>

#include "desktop_app/app.h"
#include "desktop_app/startup.h"
#include "media_tools/tool_check.h"

int main(int, char** argv) {
  if (const auto failure = vidprune::check_tools())
    return vidprune::report_startup_failure(argv[0], *failure);
  int argc = 1;  // Qt's own options are not read either
  char* args[] = {argv[0], nullptr};
  QApplication application(argc, args);
  vidprune::App app;
  app.show();
  return application.exec();
}
