#pragma once
// The check of a written output against what its job planned: one ffprobe
// listing of the output's packets, without decoding. ffmpeg exits normally
// on a source whose data stops early (an interrupted download) and writes
// what it could read; only a look at the result tells a half video from a
// whole one.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "media_tools/process/cancel_token.h"

namespace vidprune {

// What a job's output must hold.
struct OutputPlan {
  std::int64_t frames = 0;        // pictures of the first video stream
  // From its first frame's start to its last frame's start: the last
  // frame's own duration is the muxer's guess in many outputs.
  double picture_seconds = 0.0;
  double frame_interval = 0.0;    // the tolerance of picture_seconds (one frame); 0: none
  // The shortest sound track's length from its first to its last sound;
  // none when the output has no sound or its length is not planned.
  std::optional<double> sound_seconds;
};

// What one listing of an output found.
struct OutputFacts {
  std::int64_t frames = 0;
  double picture_seconds = 0.0;
  std::optional<double> sound_seconds;  // the shortest track's; none without sound
  double sound_frame = 0.0;             // the longest sound packet: one sound frame
};

// An output that does not hold what its plan says; what() names what is
// missing in the user's words.
struct OutputMismatch : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// ffprobe's compact listing ("packet|stream_index=0|pts=512|duration=512|
// flags=K_", "stream|index=0|codec_type=video|time_base=1/12800|
// disposition:attached_pic=0") reduced to the facts. Discarded packets
// (before an edit list's start) and cover art count for nothing.
OutputFacts parse_output_listing(std::string_view compact);

// The same listing read for its facts and for where each picture of the
// first video stream starts (in seconds of its timestamps, ascending), so
// that a check of each frame's place needs no listing of its own.
struct ListedOutput {
  OutputFacts facts;
  std::vector<double> picture_starts;
};
ListedOutput read_output_listing(std::string_view compact);

// Lists the packets of the file at `path` once. Throws std::runtime_error
// when ffprobe cannot read it; a stop of the token ends the run and throws.
OutputFacts list_output(const std::string& path, const CancelToken* cancel = nullptr);
// With `with_sound` false only the first video stream is listed (the
// sound's facts stay empty): on long files most of the listing is sound.
// `mp4_seconds`: the picture's length in an output written as MP4 or
// QuickTime, whose picture alone is then listed in parts side by side
// (list_mp4_packets).
ListedOutput list_output_pictures(const std::string& path, const CancelToken* cancel = nullptr,
                                  bool with_sound = true, std::optional<double> mp4_seconds = std::nullopt);

// The first difference between the facts and the plan, as a message ("输出只有
// 748 帧，应为 1499 帧"); none when the output is what was planned. Sound may
// differ by one sound frame, the picture's length by one frame.
std::optional<std::string> output_mismatch(const OutputFacts& facts, const OutputPlan& plan);

// list_output and output_mismatch: throws OutputMismatch on a difference.
void check_output(const std::string& path, const OutputPlan& plan, const CancelToken* cancel = nullptr);

}  // namespace vidprune
