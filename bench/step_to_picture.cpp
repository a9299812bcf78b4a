// From a step key to the new picture on screen in the desktop program:
// step_to_picture VIDEO [STEPS]
//
// Loads VIDEO into the real App (use QT_QPA_PLATFORM=offscreen) and, each
// time from a key press or a typed time to the moment the label shows the
// picture of that instant:
//   1. jumps to 6 s, then presses Right STEPS times, the first press right
//      after the picture of the jump has come;
//   2. jumps to 16 s, then presses Left STEPS times, the same;
//   3. holds Right: 90 presses at 30 per second, never waiting for a
//      picture, noting every picture shown and how far it lags the key;
//   4. jumps to 21 s and 11 s;
//   5. fills the frame cache along the whole video and reads the program's
//      peak memory.
// A 5 ms timer on the UI thread measures the longest stretch in which the
// UI thread did not get to its event loop while stepping, and, as a control,
// while the program does nothing. Lines starting
// with a name and a colon are read by bench/step-vs-ffmpeg.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "desktop_app/app/app.h"
#include "tests/desktop_app/console_app.h"

namespace {

using vidprune::App;
using vidprune::picture_shown;

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const double at = p * (v.size() - 1);
  const auto lo = static_cast<std::size_t>(at);
  const std::size_t hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (v[hi] - v[lo]) * (at - lo);
}

// The latest request's picture is on screen.
bool latest_shown(const App& app) {
  return picture_shown(app) && app.preview->latest_shown();
}

// Runs the event loop until the request made after `seq_before` shows its
// picture; false on a failed grab or after 30 s.
bool wait_for_new_picture(const App& app, long long seq_before) {
  QElapsedTimer limit;
  limit.start();
  while (app.preview->_preview_seq() == seq_before || !latest_shown(app)) {
    if (app.preview_label->text().startsWith("预览失败：") || limit.elapsed() > 30000) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

double jump(App& app, const char* to) {
  QElapsedTimer clock;
  clock.start();
  const long long seq = app.preview->_preview_seq();
  app.time_entry->setText(to);
  app.refresh_preview();
  if (!wait_for_new_picture(app, seq)) {
    std::fprintf(stderr, "no picture after the jump to %s: %s\n", to, app.preview_label->text().toStdString().c_str());
    std::exit(1);
  }
  return clock.nsecsElapsed() / 1e6;
}

std::vector<double> steps(App& app, Qt::Key key, int count) {
  std::vector<double> ms;
  for (int i = 0; i < count; ++i) {
    QElapsedTimer clock;
    clock.start();
    const long long seq = app.preview->_preview_seq();
    QTest::keyClick(&app, key);  // the window holds the focus: the keys are its own
    if (!wait_for_new_picture(app, seq)) {
      std::fprintf(stderr, "no picture after step %d: %s\n", i + 1, app.preview_label->text().toStdString().c_str());
      std::exit(1);
    }
    ms.push_back(clock.nsecsElapsed() / 1e6);
  }
  return ms;
}

void print_series(const char* name, const std::vector<double>& ms) {
  std::printf("%s: median %.1f ms, p95 %.1f ms, slowest %.1f ms over %zu\n", name, percentile(ms, 0.5),
              percentile(ms, 0.95), *std::max_element(ms.begin(), ms.end()), ms.size());
  std::printf("%s_ms:", name);
  for (double m : ms) std::printf(" %.1f", m);
  std::printf("\n");
}

long peak_memory_kb() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toLong();
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: step_to_picture VIDEO [STEPS]\n");
    return 2;
  }
  QApplication application(argc, argv);
  const int count = argc > 2 ? std::atoi(argv[2]) : 24;
  vidprune::ConsoleApp app;
  app.video = argv[1];
  app.show();
  // The step keys are the window's shortcuts: they need it active.
  app.activateWindow();
  if (!QTest::qWaitForWindowActive(&app)) std::fprintf(stderr, "the window did not become active\n");
  app.add_one_file();
  if (!vidprune::wait_for_picture(app)) {
    std::fprintf(stderr, "no picture after loading: %s\n", app.preview_label->text().toStdString().c_str());
    return 1;
  }

  // The longest gap between two runs of a 5 ms timer while stepping.
  QElapsedTimer clock;
  clock.start();
  qint64 last_tick = 0, longest_gap = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    if (last_tick) longest_gap = std::max(longest_gap, now - last_tick);
    last_tick = now;
  });
  const auto ticking = [&](bool on) {
    last_tick = 0;
    on ? ticker.start(5) : ticker.stop();
  };

  // The control: the same timer for 2 s while the program does nothing, the
  // machine's own stalls.
  ticking(true);
  QElapsedTimer idle;
  idle.start();
  while (idle.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  ticking(false);
  const double idle_gap = longest_gap / 1e6;
  longest_gap = 0;

  std::vector<double> jumps;
  jumps.push_back(jump(app, "6"));
  ticking(true);
  const std::vector<double> right = steps(app, Qt::Key_Right, count);
  ticking(false);
  jumps.push_back(jump(app, "16"));
  ticking(true);
  const std::vector<double> left = steps(app, Qt::Key_Left, count);

  // Holding Right: a press every 33 ms whatever is on screen; a 2 ms timer
  // notes each picture shown, and before each press how many frames the
  // picture is behind the previous press.
  const double fps = app.current_fps;
  const auto frame_of = [&](double t) { return static_cast<long>(std::ceil(t * fps - 1e-6)); };
  std::set<long> stepped, shown;
  long most_behind = 0;
  int presses = 0;
  QTimer watch, key;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (picture_shown(app)) shown.insert(frame_of(app.preview->shown_t()));
  });
  QObject::connect(&key, &QTimer::timeout, [&] {
    if (picture_shown(app)) shown.insert(frame_of(app.preview->shown_t()));
    if (presses > 0) most_behind = std::max(most_behind, frame_of(app.cur_sec) - frame_of(app.preview->shown_t()));
    if (presses == 90) {
      key.stop();
      return;
    }
    QTest::keyClick(&app, Qt::Key_Right);
    ++presses;
  });
  watch.start(2);
  key.start(1000 / 30);
  while (key.isActive()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  QElapsedTimer settle;
  settle.start();
  while (!latest_shown(app) && settle.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  shown.insert(frame_of(app.preview->shown_t()));
  watch.stop();
  ticking(false);
  // The frames the presses stepped to: every press moves one frame on.
  const long last = frame_of(app.cur_sec);
  for (long f = last - presses + 1; f <= last; ++f) stepped.insert(f);
  long skipped = 0;
  for (long f : stepped) skipped += !shown.count(f);
  std::printf("holding Right: %d presses at 30/s, %zu frames stepped, %ld never shown, at most %ld frames behind\n",
              presses, stepped.size(), skipped, most_behind);
  std::printf("hold: %d %ld %ld\n", presses, skipped, most_behind);

  jumps.push_back(jump(app, "21"));
  jumps.push_back(jump(app, "11"));
  std::printf("first step after a jump: Right %.1f ms, Left %.1f ms\n", right.front(), left.front());
  std::printf("first_ms: %.1f %.1f\n", right.front(), left.front());
  print_series("right", right);
  print_series("left", left);
  print_series("jump", jumps);
  std::printf("longest UI-thread gap while stepping (5 ms timer): %.1f ms\n", longest_gap / 1e6);
  std::printf("longest gap of the same timer in 2 s of doing nothing: %.1f ms\n", idle_gap);
  std::printf("stall_ms: %.1f %.1f\n", longest_gap / 1e6, idle_gap);

  // The cache filled: move the preview's neighbourhood along the whole video.
  const vidprune::Size box{480, 270};
  for (double t = 0; t < app.current_dur; t += 1.0) {
    app.preview->cache().prefetch(t, box);
    QElapsedTimer wait;
    wait.start();
    while (!app.preview->cache().find(std::min(t + 1.0, app.current_dur - 0.05), box) &&
           wait.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  std::printf("cache filled: %.1f MB of pictures, peak resident memory %.1f MB\n", app.preview->cache().bytes() / 1048576.0,
              peak_memory_kb() / 1024.0);
  std::printf("memory: %.1f %.1f\n", app.preview->cache().bytes() / 1048576.0, peak_memory_kb() / 1024.0);
  return 0;
}
