#pragma once
// Steps that both deletion jobs take: probing the source and running the
// finished command.
#include <string>
#include <vector>

#include "media_tools/ffmpeg/ffmpeg_runner.h"
#include "media_tools/ffmpeg/probe.h"

namespace vidprune {

struct SourceFacts {
  double duration = 0.0;
  double fps = 0.0;
  EncoderChoice encoder;
  bool has_audio = false;
};

// Refusals of a source that holds no moving picture.
inline constexpr const char* NO_VIDEO_STREAM = "该文件没有视频画面（例如音频文件），无法处理。";
inline constexpr const char* STILL_IMAGE = "该文件是一张静止图片，不是视频，无法处理。";

// Throws NO_VIDEO_STREAM when the file has no video stream other than cover
// art, STILL_IMAGE when its container holds a single picture; ffprobe's own
// error when it cannot read the file. Returns whether the file holds sound
// too (an audio stream). One ffprobe run; a stop ends it.
bool require_video_stream(const std::string& path, const CancelToken* cancel = nullptr);

// require_video_stream (and whether there is sound), then the duration,
// frame rate and codec, each from its own ffprobe run; the runs go side by
// side, and the first failure in that order is thrown. A stop ends the
// running probes.
SourceFacts probe_source(const std::string& path, const RunHooks& hooks);

// The refusal of an edit that would leave no frame of the video.
inline constexpr const char* NO_FRAME_LEFT = "删除后不剩任何视频帧，无法生成结果。";

// Adds the audio encoder for the output: Opus in a .webm file, AAC elsewhere,
// both at 192 kb/s.
void append_audio_encoder(std::vector<std::string>& cmd, const std::string& out_path);

// Runs the job's ffmpeg command (a long filter text through a file); a failed run throws the summary of its log.
void run_job_command(const std::vector<std::string>& cmd, double total_duration,
                     const RunHooks& hooks);

}  // namespace vidprune
