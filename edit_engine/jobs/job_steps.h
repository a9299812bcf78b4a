#pragma once
// Steps that both deletion jobs take besides probing the source
// (source_facts.h): the refusal of an empty result, the graph of a picture
// cut frame by frame with its sound, the timing of unevenly spaced frames,
// and running the finished command.
#include <span>
#include <string>
#include <vector>

#include "edit_engine/jobs/filter_graph.h"
#include "edit_engine/jobs/source_facts.h"

#include "edit_engine/jobs/stream_map.h"
#include "edit_engine/jobs/video_encoding.h"
#include "edit_engine/output/output_check.h"
#include "media_tools/ffmpeg/ffmpeg_runner.h"

namespace vidprune {

// The refusal of an edit that would leave no frame of the video.
inline constexpr const char* NO_FRAME_LEFT = "删除后不剩任何视频帧，无法生成结果。";

// The picture's chain ("[0:v]…[vout]") and every sound track cut at `cuts`
// and joined, as one filter graph, with the tracks' output labels.
struct PictureAndSound {
  std::string graph;
  std::vector<std::string> sound_labels;
};
PictureAndSound picture_and_sound(const std::string& picture_chain, std::span<const TimeRange> cuts,
                                  std::span<const SoundTrack> tracks);

// The kept frames of unevenly spaced frames, each with its own duration
// (build_timed_select on the time base of the source's packet listing, which
// uneven frames always come with).
std::string timed_frames(std::span<const FrameSpan> kept, const SourceFacts& src);

// The output options that keep each frame's own timestamp (no frame added
// or dropped to make the rate even), on the source's time base.
std::vector<std::string> own_frame_timing(const SourceFacts& src);

// The notes of what the output leaves out: of the picture, then of the
// other streams.
std::vector<std::string> job_notes(const VideoEncoding& video, const CarriedStreams& carried);

// What the output of the `kept` frames of src must hold: as many frames,
// lasting what they lasted in the source. The sound's length is left
// unplanned: where a source's sound ends against its picture is not among
// its facts. None without a grid of frames to count.
std::optional<OutputPlan> planned_output(const SourceFacts& src, std::span<const FrameSpan> kept);

// Runs the job's ffmpeg command (a long filter text through a file). A
// failed run throws the summary of its log, a run that a signal ended says
// so first. Returns ffmpeg's error lines of a run that ended well (damaged
// data it met on the way), as notes for the user.
std::vector<std::string> run_job_command(const std::vector<std::string>& cmd, double total_duration,
                                         const RunHooks& hooks);

}  // namespace vidprune
