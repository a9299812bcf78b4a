#pragma once
// Smart rendering: the edited video made by copying every group of pictures
// that the edit leaves whole (and the untouched head of the others) and
// encoding again only the rest of the groups an edit falls in, then joining
// the pieces and cutting the sound along the same frames. Every result is checked; whenever the source, the plan, a run or
// a check says no, nothing is left behind and the caller runs the full
// re-encode instead.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "edit_engine/frame_grid.h"
#include "edit_engine/keyframe_index.h"
#include "media_tools/ffmpeg_runner.h"

namespace vidprune {

// What smart rendering needs of a source whose pieces it can join exactly.
struct SmartSource {
  KeyframeIndex index;
  std::string x264_params;  // reproduce the source's parameter sets
};

// Reads the source's keyframes and encoder settings (in runs side by side).
// No value when smart rendering cannot make an exact result of this source:
// codec, container, frame rate, settings, no sound to keep, or a failed
// read. Only a stop and a tool that cannot be started throw.
std::optional<SmartSource> examine_smart_source(const std::string& src, bool keep_audio, const RunHooks& hooks);

// Writes the kept frames of src (ascending, disjoint spans of its frames;
// with keep_audio its first audio stream, cut at the same instants and
// encoded as AAC) to out_path. Returns false, with nothing written, when
// smart rendering cannot make this result exactly or would not be faster.
// A stop throws std::runtime_error (the run's summary) and leaves no
// out_path; so does a failure to start a tool. The pieces are made in a
// hidden folder beside out_path, removed at the end.
bool smart_render(const std::string& src, const SmartSource& source, std::span<const FrameSpan> kept,
                  bool keep_audio, const std::string& out_path, const RunHooks& hooks);

}  // namespace vidprune
