#pragma once
// What a deletion job knows of its source, from one ffprobe run. The facts
// travel with the job, also into smart rendering's fallback to the full job,
// so that nothing probes the same source twice.
#include <memory>
#include <string>
#include <vector>

#include "edit_engine/rules/frame_timeline.h"
#include "media_tools/ffmpeg/picture_packets.h"
#include "media_tools/ffmpeg/probe.h"

namespace vidprune {

struct SourceFacts {
  double duration = 0.0;  // of what can be read (ProbedVideo)
  double fps = 0.0;
  FrameTimeline frames;  // where each frame starts
  EncoderChoice encoder;
  int width = 0;  // of the first video stream; 0 when unknown
  int height = 0;
  std::string pix_fmt;      // of the first video stream ("yuv420p10le"); "" when unknown
  std::string field_order;  // "progressive", "tt", "bb", "tb", "bt"; "" when unknown
  // The listing of the picture's packets, read once for the frame timeline
  // (uneven frames are timed on its time base) and smart rendering's
  // keyframe index; null when it could not be listed.
  std::shared_ptr<const PictureListing> packets;
  // The streams, each with where it begins on the file's timeline: the
  // sound tracks' starts against the picture's are their offsets.
  StreamFacts picture;               // the first video stream other than cover art
  std::vector<StreamFacts> sound;    // the audio streams, in order
  std::vector<StreamFacts> others;   // every other stream, in order
  std::vector<ChapterFacts> chapters;
  bool has_file_tags = false;  // a creation time or a title
  // For a file cut short, what can be read of it
  // ("文件不完整：只有前 29.9 秒可读"); "" for a whole file.
  std::string incomplete;

  bool has_audio() const { return !sound.empty(); }
};

// Refusals of a source that holds no moving picture.
inline constexpr const char* NO_VIDEO_STREAM = "该文件没有视频画面（例如音频文件），无法处理。";
inline constexpr const char* STILL_IMAGE = "该文件是一张静止图片，不是视频，无法处理。";

// One probe_video. Throws ffprobe's own error when it cannot
// read the file, then, in this order: NO_VIDEO_STREAM when the file has no
// video stream other than cover art, STILL_IMAGE when its container holds a
// single picture, and the errors of reading the duration and the codec. A
// stop of the token ends the run.
SourceFacts probe_source(const std::string& path, const CancelToken* cancel = nullptr);

// The instant after the picture's last frame on the file's timeline (the
// file's duration without a grid of frames).
double picture_end(const SourceFacts& src);

// A video's facts (probe_media) and the listing of its picture's packets
// (list_picture_packets; null without a picture or a listing), the two
// ffprobe runs side by side, with what they tell together: the duration,
// from the header or, where it gives none, from where the last frame and
// the last sound packet end (a third run lists the sound); and whether the
// file is cut short (an interrupted download: the listing holds fewer
// frames than the header counts, or packets that lie beyond the file's
// end), whose duration is then that of the frames that can be read. Throws
// as probe_media does, and NO_DURATION when nothing gives the duration of a
// moving picture (the duration of anything else is 0); a stop of the token
// throws.
struct ProbedVideo {
  MediaFacts media;
  std::shared_ptr<const PictureListing> packets;
  double duration = 0.0;
  std::string incomplete;  // as SourceFacts::incomplete
};
ProbedVideo probe_video(const std::string& path, const CancelToken* cancel = nullptr);

// The frames of a probed video, with its packets' listing where there is
// one, up to its duration. Listed frames evenly spaced at the average
// rate (within the rounding of the container's clock) give the rate's grid
// from the first frame on, as many frames as are listed; unevenly spaced
// ones keep their own starts. Without a listing: from where the picture
// starts, at the average rate, up to the picture's end. The jobs and the
// desktop's preview both count frames on it.
FrameTimeline frame_timeline_of(const ProbedVideo& video);

// ",crop=W:H:0:0" down to the even size below an odd width or height
// (yuv420p takes only even sizes), or "" for an even (or unknown) size.
std::string even_size_crop(const SourceFacts& src);

}  // namespace vidprune
