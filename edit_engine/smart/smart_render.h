#pragma once
// Smart rendering: the edited video made by copying every group of pictures
// that the edit leaves whole (and the untouched head of the others) and
// encoding again only the rest of the groups an edit falls in. One ffmpeg
// run joins the copied stretches, read straight from the source, and the
// encoded pieces into the output, with everything the full job carries
// beside the picture (every sound track cut at the same frames, subtitles,
// chapters, tags) made the full job's way, but for the AAC tracks of MP4,
// QuickTime and Matroska files, whose packets are copied where no cut comes
// near (smart_sound.h; should their check fail, the join runs again with
// them encoded whole).
// Every result is checked (its frames, its joins, its sound and the plan
// every output is checked against); whenever the source, the plan, a run or
// a check says no, nothing is left behind and the caller runs the full
// re-encode instead.
#include <span>
#include <string>

#include "edit_engine/jobs/source_facts.h"
#include "edit_engine/rules/frame_grid.h"
#include "edit_engine/smart/smart_plan.h"
#include "edit_engine/smart/smart_source.h"
#include "media_tools/ffmpeg/ffmpeg_runner.h"

namespace vidprune {

// Writes the kept frames of src (ascending, disjoint spans of its frames)
// to out_path by the plan made for them, the sound kept when keep_audio
// is. Returns "" when it did;
// otherwise why smart rendering declined, in the user's words, with
// nothing written. A stop throws std::runtime_error (the run's summary) and
// leaves no out_path; so does a failure to start a tool. The encoded pieces
// are made in a hidden folder beside out_path, removed at the end.
std::string smart_render(const std::string& src, const SourceFacts& facts, const SmartSource& source,
                         const SmartPlan& plan, std::span<const FrameSpan> kept, bool keep_audio,
                         const std::string& out_path, const RunHooks& hooks);

}  // namespace vidprune
