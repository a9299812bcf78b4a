#pragma once
// What detection finds: frames or stretches of a video proposed for
// deletion, and cuts between scenes, which are marks to jump to and never
// deleted. Each is named by its frames (decode order from the first frame)
// and by their own start times, so that a rule made from a finding names
// those frames.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "edit_engine/rules/time_ranges.h"

namespace vidprune {

enum class FindingKind { Duplicate, Frozen, Flash, Black, Silence, Cut };

// A cut between scenes is a place to jump to, not something to delete: it
// never becomes a rule.
inline bool is_mark(FindingKind kind) { return kind == FindingKind::Cut; }

// The kinds' names as the command line writes them.
std::string_view kind_name(FindingKind kind);
std::optional<FindingKind> kind_from_name(std::string_view name);

// The kinds of a comma-separated list ("duplicate,black"); no value when a
// name is unknown or the list names none.
std::optional<std::set<FindingKind>> parse_kind_list(std::string_view text);

struct Finding {
  FindingKind kind = FindingKind::Duplicate;
  double start = 0.0;  // the first frame's start time
  double end = 0.0;    // the start of the frame after the last (the video's end after its last frame)
  std::int64_t first_frame = 0;  // a cut's is the first frame of the new scene
  std::int64_t last_frame = 0;   // equal to first_frame for a single frame and a cut
  // How strongly the finding holds: the largest block difference from the
  // kept frame (duplicate, frozen; lower is surer), the smaller jump in and
  // out of the frames (flash), the share of dark pixels (black), the
  // silence's length in seconds (silence), the jump from the scene before
  // (cut).
  double score = 0.0;
  bool operator==(const Finding&) const = default;

  bool single_frame() const { return first_frame == last_frame; }
};

// The rules a set of findings becomes: a single frame is a frame rule at its
// start time; more frames are a range from the first frame's start to the
// next frame's start, which removes exactly those frames; cuts become
// nothing. This is the one place where findings turn into times for the jobs.
struct FindingRules {
  std::vector<double> frames;
  std::vector<TimeRange> ranges;
};
FindingRules rules_of(const std::vector<Finding>& findings);

}  // namespace vidprune
