/*
 * Walks the kept stretches once, adding up their lengths, so a moment's source times become output
 * times.
 */
#include "edit_engine/jobs/output_times.h"

#include <algorithm>

namespace vidprune {

std::optional<TimeRange> source_to_output(const TimeRange& moment, std::span<const TimeRange> keep) {
  std::optional<TimeRange> shown;
  double output_start = 0.0;  // where the stretch begins in the output
  for (const TimeRange& k : keep) {
    const double from = std::max(moment.start, k.start), to = std::min(moment.end, k.end);
    if (to > from) {
      if (!shown) shown = TimeRange{output_start + from - k.start, 0.0};
      // Keeping 0-10 and 20-30, a moment 5-25 starts at 5 and ends at 10, then at 10 + 25 - 20 =
      // 15.
      shown->end = output_start + to - k.start;
    }
    output_start += k.end - k.start;
  }
  return shown;
}

}  // namespace vidprune
