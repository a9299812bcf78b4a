// How the desktop program's UI thread fares during a batch run:
// ui_during_run [SECONDS] [--control] [--screenshot FILE]
//
// Generates a SECONDS long video (default 30; 640x360, 25 fps, with audio)
// into a temporary folder, loads it into the real App (use
// QT_QPA_PLATFORM=offscreen), adds a deletion range and two frame instants
// and runs the batch to its end while a 1 ms timer records the longest
// stretch in which the UI thread did not get to its event loop. The worker,
// the jobs and ffmpeg run beside it; only the posted updates and the
// settings questions reach the UI thread. With --control, no run starts:
// the bare ffmpeg encode of the same video runs on a plain thread instead,
// which shows the stalls that the machine's load alone causes. With
// --screenshot, the window of the finished run is saved as a PNG.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "desktop_app/app/app.h"
#include "tests/desktop_app/console_app.h"
#include "media_tools/process/process.h"
#include "media_tools/text/utf8_path.h"

namespace {

bool make_video(const std::string& path, int seconds) {
  const std::string d = std::to_string(seconds);
  const vidprune::CmdResult r = vidprune::run_cmd(
      {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=640x360:r=25:d=" + d, "-f",
       "lavfi", "-i", "sine=f=440:d=" + d, "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
       "-c:a", "aac", "-shortest", path});
  if (r.exit_code != 0) std::fprintf(stderr, "%s", r.err.c_str());
  return r.exit_code == 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  int seconds = 30;
  std::string screenshot;
  bool control = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--screenshot" && i + 1 < argc) screenshot = argv[++i];
    else if (arg == "--control") control = true;
    else seconds = std::max(4, std::atoi(argv[i]));
  }

  const auto dir = std::filesystem::temp_directory_path() / "vidprune-ui-during-run";
  std::filesystem::create_directories(dir);
  const std::string video = vidprune::utf8_path(dir / vidprune::native_path("示例视频_" + std::to_string(seconds) + "s.mp4"));
  if (!std::filesystem::exists(video) && !make_video(video, seconds)) return 1;

  vidprune::ConsoleApp app;
  app.show();
  app._set_current_file(video);
  app.out_dir.set(vidprune::utf8_path(dir / vidprune::native_path("输出")));
  app.rules->range_list = {{2.0, 3.5}};
  app.rules->_refresh_ranges_box();
  app.rules->frame_points = {1.0, 1.04};
  app.rules->_refresh_points_box();
  // The window's first paint and the first preview picture are start-up
  // work, not the run's: let them finish first.
  QElapsedTimer limit;
  limit.start();
  while (app.preview_label->pixmap().isNull() && limit.elapsed() < 30000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);

  QElapsedTimer clock;
  clock.start();
  std::vector<qint64> gaps;  // microseconds between two timer ticks
  qint64 last = clock.nsecsElapsed();
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  ticker.setInterval(1);
  std::atomic<bool> control_busy = control;
  const auto busy = [&] { return control ? control_busy.load() : app.processing; };
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    gaps.push_back((now - last) / 1000);
    if (now - last > 50'000'000)  // where the long stalls fall, for a closer look
      std::fprintf(stderr, "stall of %lld ms at %.2f s, label \"%s\"\n", (now - last) / 1'000'000, now / 1e9,
                   app.progress_label->text().toUtf8().constData());
    last = now;
    if (!busy()) application.quit();
  });

  const qint64 began = clock.elapsed();
  if (control) {
    std::thread([&] {
      vidprune::run_cmd({"ffmpeg", "-nostdin", "-v", "error", "-i", video, "-c:v", "libx264", "-pix_fmt",
                         "yuv420p", "-c:a", "aac", "-f", "null", "-"});
      control_busy = false;
    }).detach();
  } else {
    app.start();
    if (!app.processing) return 1;
  }
  last = clock.nsecsElapsed();
  ticker.start();
  application.exec();
  const double run_s = (clock.elapsed() - began) / 1000.0;

  std::sort(gaps.begin(), gaps.end());
  const auto at = [&](double q) { return gaps[std::min(gaps.size() - 1, std::size_t(q * gaps.size()))] / 1000.0; };
  const auto over = [&](qint64 ms) { return gaps.end() - std::upper_bound(gaps.begin(), gaps.end(), ms * 1000); };
  std::printf("%svideo %d s; run %.1f s; %zu event-loop ticks; gap median %.2f ms, p99 %.2f ms, longest %.2f ms; "
              "%td gaps over 16 ms, %td over 50 ms\n",
              control ? "control, bare ffmpeg: " : "", seconds, run_s, gaps.size(), at(0.5), at(0.99), gaps.back() / 1000.0, over(16), over(50));

  if (!screenshot.empty()) {
    app.right_canvas->ensureWidgetVisible(app.progress_label);  // the bar and its label in view
    QCoreApplication::processEvents();
    if (!app.grab().save(QString::fromStdString(screenshot))) return 1;
    std::printf("saved %s\n", screenshot.c_str());
  }
  return 0;
}
