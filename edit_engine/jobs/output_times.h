#pragma once
// Where a moment of the source lies in an edited output. Both jobs keep
// stretches of the source and join them one after another, each lasting in
// the output what it lasted in the source, the output starting at the first
// stretch's start; subtitles and chapters move with the picture that way.
// Pure functions; safe from any thread.
#include <optional>
#include <span>

#include "edit_engine/rules/time_ranges.h"

namespace vidprune {

// Where `moment` (on the source's timeline) lies in an output that keeps
// only the `keep` stretches (ascending, disjoint): from where its first kept
// instant lies to where its last one does. The kept parts of a moment that
// spans a cut meet in the output, since what lay between them is gone. None
// when no stretch holds any of it for longer than no time.
std::optional<TimeRange> source_to_output(const TimeRange& moment, std::span<const TimeRange> keep);

}  // namespace vidprune
