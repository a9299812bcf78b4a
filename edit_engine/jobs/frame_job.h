#pragma once
// Dropping single frames from a video: select them away, then renumber the
// timestamps of the frames that remain. The sound of each dropped frame goes
// with it unless the audio is to be copied unchanged.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "edit_engine/jobs/filter_graph.h"
#include "edit_engine/jobs/job_result.h"
#include "edit_engine/jobs/source_facts.h"
#include "media_tools/ffmpeg/ffmpeg_runner.h"

namespace vidprune {

// Writes the source without the frames at the given instants to
// out_root/<stem>_删单帧<ext>. With keep_audio every sound track of the kept
// frames is cut at the same instants and re-encoded, each at its offset
// against the picture (stream_map.h), or, with copy_audio, copied unchanged
// (it then runs ahead of the picture by one frame per dropped frame). Each
// instant names the frame whose start is nearest to it; an instant the video
// does not hold is refused (FrameOutsideVideo). The result's notes name what
// the output could not keep. The source is probed unless its facts come
// along. Throws std::runtime_error with a message for the user.
JobResult process_delete_frames(const std::string& src_path, std::span<const double> frame_secs,
                                bool keep_audio, const std::string& out_root,
                                const RunHooks& hooks = {}, bool copy_audio = false,
                                const SourceFacts* facts = nullptr);

}  // namespace vidprune
