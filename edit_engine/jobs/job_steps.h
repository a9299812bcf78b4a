#pragma once
// Steps that both deletion jobs take besides probing the source
// (source_facts.h) and building their command (job_command.h): the refusal
// of an empty result, the notes, and running the finished command.
#include <span>
#include <string>
#include <vector>

#include "edit_engine/jobs/stream_map.h"
#include "edit_engine/jobs/video_encoding.h"
#include "media_tools/ffmpeg/ffmpeg_runner.h"

namespace vidprune {

// The refusal of an edit that would leave no frame of the video.
inline constexpr const char* NO_FRAME_LEFT = "删除后不剩任何视频帧，无法生成结果。";

// The notes of what the output leaves out: of a source cut short, of the
// picture, then of the other streams.
std::vector<std::string> job_notes(const SourceFacts& src, const VideoEncoding& video, const CarriedStreams& carried);

// Runs the job's ffmpeg command (a long filter text through a file); a failed run throws the summary of its log.
void run_job_command(const std::vector<std::string>& cmd, double total_duration,
                     const RunHooks& hooks);

}  // namespace vidprune
