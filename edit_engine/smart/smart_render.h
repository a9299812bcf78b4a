#pragma once
// Smart rendering: the edited video made by copying every group of pictures
// that the edit leaves whole (and the untouched head of the others) and
// encoding again only the rest of the groups an edit falls in, then joining
// the pieces and cutting the sound along the same frames. Every result is
// checked; whenever the source, the plan, a run or a check says no, nothing
// is left behind and the caller runs the full re-encode instead.
#include <span>
#include <string>
#include <vector>

#include "edit_engine/rules/frame_grid.h"
#include "edit_engine/smart/smart_source.h"
#include "media_tools/ffmpeg/ffmpeg_runner.h"

namespace vidprune {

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
