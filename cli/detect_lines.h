#pragma once
// The lines of --detect-only: one per finding, separated by tabs.
#include <string>

#include "edit_engine/detect/findings.h"

namespace vidprune {

// video, kind, start and end in seconds (six decimals), first and last frame,
// score (three decimals), ended by "\n"; the video escaped as in the run's
// output lines.
std::string finding_line(const std::string& video, const Finding& finding);

}  // namespace vidprune
