// The Lanczos resample on the preview's two typical sizes: a 480x270 grab
// enlarged for the detached window, and a full-HD frame shrunk to the preview.
// bench/lanczos-vs-pillow runs the same sizes through Pillow.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "preview/image/image.h"

namespace {

vidprune::Image noise(int w, int h) {
  vidprune::Image im{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 3)};
  std::mt19937 gen(42);
  for (auto& b : im.rgb) b = static_cast<std::uint8_t>(gen());
  return im;
}

void BM_ResampleLanczos(benchmark::State& state) {
  const vidprune::Image src = noise(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const int w = static_cast<int>(state.range(2)), h = static_cast<int>(state.range(3));
  for (auto _ : state) benchmark::DoNotOptimize(vidprune::resample_lanczos(src, w, h));
}
BENCHMARK(BM_ResampleLanczos)
    ->Args({480, 270, 1100, 619})
    ->Args({1920, 1080, 480, 270})
    ->ArgNames({"src_w", "src_h", "dst_w", "dst_h"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
