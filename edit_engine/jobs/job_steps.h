#pragma once
// Steps that both deletion jobs take besides probing the source
// (source_facts.h) and building their command (job_command.h): the refusal
// of an empty result, the notes, and running the finished command.
#include <span>
#include <string>
#include <vector>

#include "edit_engine/jobs/job_command.h"
#include "edit_engine/jobs/stream_map.h"
#include "edit_engine/jobs/video_encoding.h"
#include "edit_engine/output/output_check.h"
#include "media_tools/ffmpeg/ffmpeg_runner.h"

namespace vidprune {

// The refusal of an edit that would leave no frame of the video.
inline constexpr const char* NO_FRAME_LEFT = "删除后不剩任何视频帧，无法生成结果。";

// The notes of what the output leaves out: of a source cut short, of the
// picture, then of the other streams.
std::vector<std::string> job_notes(const SourceFacts& src, const VideoEncoding& video, const CarriedStreams& carried);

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

// Runs a job's finished command into out_path through a part file that takes
// the final name only when the output holds what the picture cut planned.
// Returns the job's notes: what the output leaves out, then what ffmpeg met.
std::vector<std::string> write_job_output(JobCommand& job, const SourceFacts& src, const PictureCut& picture,
                                          const std::string& out_path, const RunHooks& hooks);

}  // namespace vidprune
