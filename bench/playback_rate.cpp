// Playback's picture rate: plays SECONDS of VIDEO from FROM at the preview's
// size, as the desktop program does, on a silent clock (no sound device
// needed), and tells how many frames were shown in time, how many were
// skipped to keep up, and how late the shown ones were against the clock:
//   playback_rate VIDEO FROM SECONDS [WIDTH HEIGHT]
// Run it under `taskset -c 0,1` for two processors.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "edit_engine/jobs/source_facts.h"
#include "playback/player.h"
#include "preview/stretch_decoder.h"

int main(int argc, char** argv) {
  using namespace vidprune;
  if (argc != 4 && argc != 6) {
    std::fprintf(stderr, "usage: playback_rate VIDEO FROM SECONDS [WIDTH HEIGHT]\n");
    return 2;
  }
  const SourceFacts facts = probe_source(argv[1]);
  const Size box = argc == 6 ? Size{std::atoi(argv[4]), std::atoi(argv[5])} : Size{823, 463};
  const std::int64_t from = facts.frames.nearest(std::atof(argv[2]));
  const std::int64_t end =
      std::min(facts.frames.count(), facts.frames.nearest(std::atof(argv[2]) + std::atof(argv[3])));
  SilentOutput* clock = nullptr;
  Player player([&] {
    auto out = std::make_unique<SilentOutput>();
    clock = out.get();
    return out;
  });
  std::mutex mutex;
  std::condition_variable done;
  bool ended = false;
  std::vector<double> late;  // ms behind the clock when each picture was handed on
  std::int64_t shown = 0;
  player.play(
      {argv[1], facts.frames, from, end, grab_size({facts.width, facts.height}, box), 0},
      [&](std::int64_t frame, Image) {
        const double due = facts.frames.start(frame) - facts.frames.start(from);
        std::lock_guard lock(mutex);
        late.push_back((clock->played() - due) * 1000);
        ++shown;
      },
      [&](std::optional<std::int64_t>) {
        std::lock_guard lock(mutex);
        ended = true;
        done.notify_all();
      });
  std::unique_lock lock(mutex);
  done.wait(lock, [&] { return ended; });
  std::sort(late.begin(), late.end());
  const auto pct = [&](double p) { return late.empty() ? 0.0 : late[static_cast<std::size_t>(p * (late.size() - 1))]; };
  std::printf(
      "%lld frames at %.3f fps, %dx%d: %lld shown, %lld skipped; late by median %.1f ms, 99th %.1f ms, max %.1f ms\n",
      static_cast<long long>(end - from), facts.frames.fps(), grab_size({facts.width, facts.height}, box).width,
      grab_size({facts.width, facts.height}, box).height, static_cast<long long>(shown),
      static_cast<long long>(end - from - shown), pct(0.5), pct(0.99), pct(1.0));
  return 0;
}
