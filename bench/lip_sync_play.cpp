// The player half of bench/lip-sync: loads VIDEO into the real window, plays
// it from its first frame to its end as P does (sound through the program's
// own output, SDL2), and quits once playing has ended.
//   lip_sync_play VIDEO
#include <QApplication>

#include <cstdio>

#include "desktop_app/app/timeline_panel.h"
#include "tests/desktop_app/console_app.h"

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: lip_sync_play VIDEO\n");
    return 2;
  }
  vidprune::ConsoleApp app;
  if (!vidprune::open_video(app, argv[1])) return 1;
  app._invoke(vidprune::UiAction::PlayPause);
  // Each frame shown is an event, and so is the end.
  while (app.timeline_panel->playing()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return 0;
}
