// The edit engine's pure hot spots: reading and showing time text, and
// cleaning a very long list of deletion ranges.
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <string_view>
#include <vector>

#include "edit_engine/rules/time_ranges.h"
#include "edit_engine/rules/time_text.h"

namespace vidprune {
namespace {

// One million ranges with random, partly reversed and partly out-of-range
// ends over a one-hour video: the sort and the merge both have work to do.
void normalize_one_million_ranges(benchmark::State& state) {
  constexpr double total = 3600;
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<double> instant(-100.0, total + 100.0);
  std::uniform_real_distribution<double> length(-5.0, 5.0);
  std::vector<TimeRange> ranges(1'000'000);
  for (TimeRange& r : ranges) {
    r.start = instant(rng);
    r.end = r.start + length(rng);
  }
  for (auto _ : state) benchmark::DoNotOptimize(normalize_ranges(ranges, total));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ranges.size()));
}
BENCHMARK(normalize_one_million_ranges)->Unit(benchmark::kMillisecond);

// The forms users type, full-width colon and ideographic space included.
constexpr std::array<std::string_view, 6> TYPED = {
    "12.5", "01:30", "1:02:03.5", "1：30", "\u3000 59:59.999 ", "-1.5e1"};

void parse_time_text(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(parse_time_to_sec(TYPED[i++ % TYPED.size()]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(parse_time_text);

constexpr std::array<double, 6> INSTANTS = {0.0, 5.25, 59.9996, 754.321, 3661.001, 360000.0};

void format_time_text(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(format_time(INSTANTS[i++ % INSTANTS.size()]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(format_time_text);

}  // namespace
}  // namespace vidprune
