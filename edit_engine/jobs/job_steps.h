#pragma once
// Steps that both deletion jobs take besides probing the source
// (source_facts.h): the refusal of an empty result, the audio encoder and
// running the finished command.
#include <string>
#include <vector>

#include "media_tools/ffmpeg/ffmpeg_runner.h"

namespace vidprune {

// The refusal of an edit that would leave no frame of the video.
inline constexpr const char* NO_FRAME_LEFT = "删除后不剩任何视频帧，无法生成结果。";

// Adds the audio encoder for the output: Opus in a .webm file, AAC elsewhere,
// both at 192 kb/s.
void append_audio_encoder(std::vector<std::string>& cmd, const std::string& out_path);

// Runs the job's ffmpeg command (a long filter text through a file); a failed run throws the summary of its log.
void run_job_command(const std::vector<std::string>& cmd, double total_duration,
                     const RunHooks& hooks);

}  // namespace vidprune
