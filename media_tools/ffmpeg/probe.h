#pragma once
// Media facts from ffprobe. Each probe is one ffprobe run; failures throw
// std::runtime_error with a message for the user (ffprobe's own error text
// when it fails), or SpawnError when ffprobe cannot be started. A probe can
// hang (a file on an unreachable share): with a token, a stop ends it.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "media_tools/process/process.h"

namespace vidprune {

// Runs ffprobe with the arguments (they ask for "-of json") and reads its
// answer: ffprobe's own error text when it fails, a message when the answer
// is no JSON. Every ffprobe answer of the program is read here.
nlohmann::json run_ffprobe_json(const std::vector<std::string>& cmd, const CancelToken* cancel = nullptr);

// ffprobe's JSON for the entries (for example "format=duration").
nlohmann::json ffprobe_json(const std::string& path, const std::string& entries, const CancelToken* cancel = nullptr);

// Whether a reader's names ("png_pipe", "mov,mp4,m4a,3gp,3g2,mj2", as
// ffprobe's format_name and ffmpeg's "Input #0, …" line give them) name a
// container of one picture, not a video: ffmpeg's single-image readers are
// named "<codec>_pipe", its image-sequence reader "image2".
bool is_image_format(std::string_view names);

// The refusal of a file whose duration neither its header nor its packets
// give.
inline constexpr const char* NO_DURATION = "ffprobe 没有给出视频时长";

// One stream of a file.
struct StreamFacts {
  std::string type;   // "video", "audio", "subtitle", "attachment", "data"
  std::string codec;  // "" when not given
  double start = 0.0;  // seconds after the container's start; 0 when not given
  // Its disposition flags joined by "+" ("default+forced"), "0" for none.
  std::string disposition;
  bool cover_art = false;
  bool tagged = false;  // it has a language other than "und", or a title
  std::int64_t frames = 0;  // as the container counts them; 0 when it does not
  bool operator==(const StreamFacts&) const = default;
};

// One chapter of a file, on the same timeline as its streams.
struct ChapterFacts {
  double start = 0.0;
  double end = 0.0;
  std::string title;  // "" when it has none
  bool operator==(const ChapterFacts&) const = default;
};

// What a source is, read from one ffprobe answer. A reader whose fact is
// missing or unreadable throws, with a message for the user, where no
// fallback is named.
class MediaFacts {
 public:
  explicit MediaFacts(nlohmann::json answer) : answer_(std::move(answer)) {}

  // The container's duration in seconds; none when the header gives none
  // (a browser's WebM written to a pipe). Throws for one that is no number.
  std::optional<double> declared_duration() const;
  // The same, and a throw when there is none.
  double duration() const;
  // The average frame rate of the first video stream: 25.0 when there is no
  // video stream or its rate text cannot be read, 0.0 for "0/0" or no rate.
  double avg_fps() const;
  // The first video stream's codec name in lower case; "h264" without video.
  std::string vcodec() const;
  bool has_moving_picture() const;  // a video stream other than cover art
  bool is_still_image() const;      // a container of a single picture
  bool has_audio() const;
  int width() const;  // of the first video stream; 0 when unknown
  int height() const;
  // The first video stream's pixel format and field order as ffprobe names
  // them ("yuv420p10le", "tt"); "" when not given.
  std::string pix_fmt() const;
  std::string field_order() const;
  // Every stream in the file's order, with where it begins after the start
  // of the timeline ffmpeg reads the file on (the container's start).
  std::vector<StreamFacts> streams() const;
  // The file's chapters in its order, from the container's start as the
  // streams are.
  std::vector<ChapterFacts> chapters() const;
  // Whether the file has a creation time or a title.
  bool has_file_tags() const;

 private:
  nlohmann::json answer_;
};

// Everything the program asks of a source, in one ffprobe run: what the
// jobs, smart rendering's source check, loading a video and the preview's
// frame cache need.
MediaFacts probe_media(const std::string& path, const CancelToken* cancel = nullptr);

struct EncoderChoice {
  std::string encoder;
  std::string pix_fmt;
  bool operator==(const EncoderChoice&) const = default;
};

// The encoder and pixel format that re-encode video of the given codec.
EncoderChoice choose_encoder(std::string_view codec_name);

}  // namespace vidprune
