#pragma once
// Where a moment of the source lies in an edited output. Both jobs keep
// stretches of the source and join them one after another, each lasting in
// the output what it lasted in the source, the output starting at the first
// stretch's start; subtitles and chapters move with the picture that way.
// Pure functions; safe from any thread.
#include <span>
#include <vector>

#include "edit_engine/rules/time_ranges.h"

namespace vidprune {

// The parts of `moment` (on the source's timeline) that the `keep`
// stretches (ascending, disjoint) hold, on the output's timeline: one part
// per stretch it overlaps for longer than no time, parts that meet in the
// output joined. Empty when every moment of it was cut.
std::vector<TimeRange> source_to_output(const TimeRange& moment, std::span<const TimeRange> keep);

}  // namespace vidprune
