// From a step key to the new picture on screen in the desktop program:
// step_to_picture VIDEO [STEPS]
//
// Loads VIDEO into the real App (use QT_QPA_PLATFORM=offscreen), puts the
// preview at 6 s and presses Right in the time field STEPS times, each time
// waiting until the label shows the new frame. Prints the median and the
// slowest step, and the longest stretch in which the UI thread did not get
// to run its event loop (a 10 ms timer measures it): the grab and the resample
// run on their own threads, so that stretch stays far below a step.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "desktop_app/app.h"
#include "tests/desktop_app/console_app.h"

namespace {

using vidprune::picture_shown;
using vidprune::wait_for_picture;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: step_to_picture VIDEO [STEPS]\n");
    return 2;
  }
  QApplication application(argc, argv);
  const int steps = argc > 2 ? std::atoi(argv[2]) : 20;
  vidprune::ConsoleApp app;
  app.video = argv[1];
  app.show();
  app.add_one_file();
  if (!wait_for_picture(app)) return 1;
  app.time_entry->setText("6");
  app.refresh_preview();
  if (!wait_for_picture(app)) return 1;
  app.time_entry->setFocus();

  // The longest gap between two runs of a 10 ms timer: how long the UI
  // thread was kept from its event loop (a finer timer would itself take
  // CPU from ffmpeg on a small machine).
  QElapsedTimer clock;
  clock.start();
  qint64 last_tick = 0, longest_gap = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    if (last_tick) longest_gap = std::max(longest_gap, now - last_tick);
    last_tick = now;
  });
  ticker.start(10);

  std::vector<double> ms;
  for (int i = 0; i < steps; ++i) {
    QElapsedTimer step;
    step.start();
    QTest::keyClick(app.time_entry, Qt::Key_Right);
    // The key's action is queued; the label shows "加载预览…" once it has run.
    while (picture_shown(app)) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!wait_for_picture(app)) return 1;
    ms.push_back(step.nsecsElapsed() / 1e6);
  }
  ticker.stop();
  std::printf("step to picture: median %.1f ms, slowest %.1f ms over %d steps (now at %s)\n", median(ms),
              *std::max_element(ms.begin(), ms.end()), steps, app.time_entry->text().toUtf8().constData());
  std::printf("longest UI-thread stall while stepping: %.1f ms\n", longest_gap / 1e6);
  std::printf("steps_ms:");  // for bench/step-vs-ffmpeg
  for (double m : ms) std::printf(" %.1f", m);
  std::printf("\nstall_ms: %.1f\n", longest_gap / 1e6);
  return 0;
}
