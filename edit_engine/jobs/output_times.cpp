#include "edit_engine/jobs/output_times.h"

#include <algorithm>

namespace vidprune {
namespace {

// Parts closer than this meet: the stretches come from frame instants
// written to the microsecond.
constexpr double meeting = 1e-6;

}  // namespace

std::vector<TimeRange> source_to_output(const TimeRange& moment, std::span<const TimeRange> keep) {
  std::vector<TimeRange> parts;
  double output_start = 0.0;  // where the stretch begins in the output
  for (const TimeRange& k : keep) {
    const double from = std::max(moment.start, k.start), to = std::min(moment.end, k.end);
    if (to > from) {
      const TimeRange part{output_start + from - k.start, output_start + to - k.start};
      if (!parts.empty() && part.start - parts.back().end < meeting) parts.back().end = part.end;
      else parts.push_back(part);
    }
    output_start += k.end - k.start;
  }
  return parts;
}

}  // namespace vidprune
