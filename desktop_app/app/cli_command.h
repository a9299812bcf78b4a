#pragma once
// The vidprune-cli arguments that repeat the window's edit on its video, so
// that the same edit can be run from a script ("复制为命令行").
#include <string>
#include <vector>

#include "desktop_app/app/rule_lists.h"
#include "edit_engine/video_sequence.h"

namespace vidprune {

// "vidprune-cli", the ranges, the frames, the switches that differ from the
// CLI's defaults, the output folder (when one is given) and the video. Times
// are written so that they read back as the same seconds.
std::vector<std::string> cli_arguments(const std::string& video, const VideoSettings& settings, const RuleSet& rules);

}  // namespace vidprune
