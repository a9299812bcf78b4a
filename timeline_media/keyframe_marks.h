#pragma once
// The frames a video's keyframes show, from the listing of its packets that
// the video's load reads anyway: the timeline marks them and steps to them.
#include <cstdint>
#include <vector>

#include "edit_engine/rules/frame_timeline.h"
#include "media_tools/ffmpeg/picture_packets.h"

namespace vidprune {

// Ascending and distinct frame indices of `frames`; empty without a grid or
// a time base.
std::vector<std::int64_t> keyframe_frames(const PictureListing& listing, const FrameTimeline& frames);

}  // namespace vidprune
