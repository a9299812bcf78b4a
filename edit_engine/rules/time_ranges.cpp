#include "edit_engine/rules/time_ranges.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace vidprune {
namespace {

// Pairs closer than this count as empty, and gaps this small as touching.
constexpr double TOLERANCE = 1e-9;

double clamp_to(double v, double total) { return std::max(std::min(v, total), 0.0); }

}  // namespace

std::vector<TimeRange> normalize_ranges(std::span<const TimeRange> ranges, double total) {
  std::vector<TimeRange> kept;
  kept.reserve(ranges.size());
  for (TimeRange r : ranges) {
    // A NaN end names no instant, and would break the ordering below.
    if (std::isnan(r.start) || std::isnan(r.end)) continue;
    if (r.start > r.end) std::swap(r.start, r.end);
    r = {clamp_to(r.start, total), clamp_to(r.end, total)};
    if (std::fabs(r.end - r.start) < TOLERANCE) continue;
    kept.push_back(r);
  }
  std::sort(kept.begin(), kept.end(), [](const TimeRange& a, const TimeRange& b) {
    return std::tie(a.start, a.end) < std::tie(b.start, b.end);
  });
  // Merge in place: kept[0, n) is the result so far.
  std::size_t n = 0;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (n > 0 && kept[i].start <= kept[n - 1].end + TOLERANCE)
      kept[n - 1].end = std::max(kept[n - 1].end, kept[i].end);
    else
      kept[n++] = kept[i];
  }
  kept.resize(n);
  return kept;
}

std::vector<TimeRange> complement_ranges(std::span<const TimeRange> ranges, double total) {
  std::vector<TimeRange> keep;
  double cursor = 0.0;
  for (const TimeRange& r : ranges) {
    if (cursor < r.start) keep.push_back({cursor, r.start});
    cursor = r.end;
  }
  if (cursor < total) keep.push_back({cursor, total});
  return keep;
}

}  // namespace vidprune
