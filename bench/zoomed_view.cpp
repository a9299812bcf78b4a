// A frame-level zoomed timeline drawn against one frame cache hit:
//   zoomed_view VIDEO [SECONDS]
// Loads VIDEO into the real App (QT_QPA_PLATFORM=offscreen), goes to SECONDS
// (default 5), zooms the timeline to single frames there and waits until
// every frame in view has its own thumbnail; then times a whole drawing of
// the track (ruler, marks, filmstrip, waveform, rules) and, as yardsticks,
// one lookup of the shown frame in the preview's frame cache, an empty
// widget of the track's size rendered (what any drawing costs), and a whole
// step to a frame the cache holds (a step key's work up to the picture
// painted in its label; the track drawn with it is counted apart).
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "desktop_app/app/timeline_panel.h"
#include "tests/desktop_app/console_app.h"

namespace {

template <class F>
double mean_us(int n, F f) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) f();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / n;
}

void settle(const std::function<bool()>& done) {
  QElapsedTimer limit;
  limit.start();
  while (!done() && limit.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: zoomed_view VIDEO [SECONDS]\n");
    return 2;
  }
  vidprune::ConsoleApp app;
  if (!vidprune::open_video(app, argv[1])) return 1;
  app.refresh_preview(true, argc > 2 ? std::atof(argv[2]) : 5.0);
  settle([&] { return app.preview->latest_shown(); });
  vidprune::TimelineTrack& track = *app.timeline_panel->track;
  const auto& s = track.scale();
  track.set_scale(
      s.at_zoom(vidprune::TimelineScale::MAX_PER_FRAME, s.x_of(app.cur_frame + 0.5)).following(app.cur_frame));
  auto& thumbs = app.timeline_panel->media.thumbnails();
  const auto all_held = [&] {
    track.repaint();
    for (std::int64_t i = track.scale().first_visible(); i < track.scale().end_visible(); ++i)
      if (!thumbs.holds_exact(i)) return false;
    return true;
  };
  settle(all_held);
  if (!all_held()) {
    std::fprintf(stderr, "the view's thumbnails never all arrived\n");
    return 1;
  }
  const double t = app.timeline.picture_instant(app.cur_frame);
  settle([&] { return app.preview->cache().find(t, app.preview->box()).has_value(); });
  if (!app.preview->cache().find(t, app.preview->box())) {
    std::fprintf(stderr, "the frame cache does not hold the shown frame\n");
    return 1;
  }
  QPixmap canvas(track.size());
  const int n = 300;
  const double draw = mean_us(n, [&] { track.render(&canvas); });
  // What rendering any widget of that size costs, whatever it draws.
  QWidget blank;
  blank.resize(track.size());
  const double floor = mean_us(n, [&] { blank.render(&canvas); });
  const double hit = mean_us(n, [&] { (void)app.preview->cache().find(t, app.preview->box()); });
  // Steps back and forth between two held frames.
  int dir = 1;
  const double step = mean_us(n, [&] {
    app.nudge_frame(dir);
    dir = -dir;
    app.preview_label->repaint();
  });
  std::printf("view: %lld frames at %.0f px a frame, %d x %d px; preview %d x %d\n",
              static_cast<long long>(track.scale().end_visible() - track.scale().first_visible()),
              track.scale().per_frame(), track.width(), track.height(), app.preview->box().width,
              app.preview->box().height);
  std::printf("an empty widget of that size rendered: %.0f us\n", floor);
  std::printf(
      "zoomed view drawn: %.0f us; frame cache lookup: %.0f us (ratio %.2f); step to a held frame on screen: "
      "%.0f us (ratio %.2f, goal <= 1: %s)\n",
      draw, hit, draw / hit, step, draw / step, draw <= step ? "met" : "MISSED");
  return 0;
}
