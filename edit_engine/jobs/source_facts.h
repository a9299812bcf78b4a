#pragma once
// What a deletion job knows of its source, from one ffprobe run. The facts
// travel with the job, also into smart rendering's fallback to the full job,
// so that nothing probes the same source twice.
#include <string>

#include "edit_engine/rules/frame_timeline.h"
#include "media_tools/ffmpeg/probe.h"

namespace vidprune {

struct SourceFacts {
  double duration = 0.0;
  double fps = 0.0;
  FrameTimeline frames;  // where each frame starts
  EncoderChoice encoder;
  bool has_audio = false;  // an audio stream, to cut along the frames
  int width = 0;           // of the first video stream; 0 when unknown
  int height = 0;
};

// Refusals of a source that holds no moving picture.
inline constexpr const char* NO_VIDEO_STREAM = "该文件没有视频画面（例如音频文件），无法处理。";
inline constexpr const char* STILL_IMAGE = "该文件是一张静止图片，不是视频，无法处理。";

// One ffprobe run (probe_media). Throws ffprobe's own error when it cannot
// read the file, then, in this order: NO_VIDEO_STREAM when the file has no
// video stream other than cover art, STILL_IMAGE when its container holds a
// single picture, and the errors of reading the duration and the codec. A
// stop of the token ends the run.
SourceFacts probe_source(const std::string& path, const CancelToken* cancel = nullptr);

// ",crop=W:H:0:0" down to the even size below an odd width or height
// (yuv420p takes only even sizes), or "" for an even (or unknown) size.
std::string even_size_crop(const SourceFacts& src);

}  // namespace vidprune
