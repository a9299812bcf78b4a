#include "edit_engine/jobs/source_facts.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <optional>
#include <stdexcept>

#include "media_tools/files/regular_file.h"
#include "media_tools/text/text.h"

namespace vidprune {

SourceFacts probe_source(const std::string& path, const CancelToken* cancel) {
  ProbedVideo probed = probe_video(path, cancel);
  const MediaFacts& media = probed.media;
  if (!media.has_moving_picture()) throw std::runtime_error(NO_VIDEO_STREAM);
  if (media.is_still_image()) throw std::runtime_error(STILL_IMAGE);
  SourceFacts facts;
  facts.duration = probed.duration;
  facts.incomplete = probed.incomplete;
  facts.fps = media.avg_fps();
  facts.encoder = choose_encoder(media.vcodec());
  facts.width = media.width();
  facts.height = media.height();
  facts.pix_fmt = media.pix_fmt();
  facts.field_order = media.field_order();
  bool picture_found = false;
  for (StreamFacts& s : media.streams()) {
    if (s.type == "audio") {
      facts.sound.push_back(std::move(s));
    } else if (s.type == "video" && !s.cover_art && !picture_found) {
      picture_found = true;
      facts.picture = std::move(s);
    } else {
      facts.others.push_back(std::move(s));
    }
  }
  facts.chapters = media.chapters();
  facts.has_file_tags = media.has_file_tags();
  facts.frames = frame_timeline_of(probed);
  facts.packets = std::move(probed.packets);
  return facts;
}

namespace {

double picture_end(const StreamFacts& picture, double fps, double duration) {
  if (picture.frames <= 0 || !(fps > 0)) return duration;
  return std::min(duration, picture.start + static_cast<double>(picture.frames) / fps);
}

// Whether listed frames lie at first + i/fps. Matroska keeps milliseconds,
// so its frames of 29.97 fps lie up to half a millisecond off the grid.
bool evenly_spaced(const FrameTimes& times, double tick, double fps) {
  if (!(fps > 0) || times.starts.empty()) return false;
  const double slack = std::min(0.0006 + tick, 0.25 / fps);
  const double first = times.starts.front();
  for (std::size_t i = 0; i < times.starts.size(); ++i)
    if (std::abs(times.starts[i] - (first + static_cast<double>(i) / fps)) > slack) return false;
  return true;
}

// Where the listed frames end; none without a timed listing.
std::optional<double> listed_end(const PictureListing* packets) {
  if (!packets) return std::nullopt;
  const FrameTimes times = frame_times_of(*packets);
  if (times.starts.empty()) return std::nullopt;
  return times.end;
}

// Frames listed that end this much before the picture's declared end are
// a file cut short, not a container's rounding.
constexpr double short_of_declared = 1.0;

bool fewer_frames_than_declared(const PictureListing& packets) {
  return packets.declared_frames > 0 && std::ssize(packets.packets) < packets.declared_frames;
}

// The duration from the header or the packets, and whether the file is cut
// short.
void read_duration(ProbedVideo& probed, const std::string& path, const CancelToken* cancel) {
  const PictureListing* packets = probed.packets.get();
  const std::optional<double> picture = listed_end(packets);
  std::optional<double> duration = probed.media.declared_duration();
  if (!duration) {
    const std::optional<double> sound = probed.media.has_audio() ? list_sound_end(path, cancel) : std::nullopt;
    if (picture || sound) duration = std::max(picture.value_or(0.0), sound.value_or(0.0));
  }
  if (!duration) {
    // Refused for what it is, not for its duration, where it is no video.
    if (probed.media.has_moving_picture() && !probed.media.is_still_image()) throw std::runtime_error(NO_DURATION);
    return;
  }
  probed.duration = *duration;
  const bool cut_short = packets && picture && (fewer_frames_than_declared(*packets) ||
                                                (packets->file_size > 0 && packets->data_end > packets->file_size) ||
                                                *picture < packets->declared_duration - short_of_declared);
  if (!cut_short || *picture >= *duration) return;
  probed.duration = std::max(*picture, 0.0);
  probed.incomplete = "文件不完整：只有前 " + format_fixed(probed.duration, 1) + " 秒可读";
}

}  // namespace

double picture_end(const SourceFacts& src) {
  return src.frames.has_grid() ? src.frames.start(src.frames.count()) : src.duration;
}

ProbedVideo probe_video(const std::string& path, const CancelToken* cancel) {
  require_plain_file_if_there(path);  // a named pipe would hold ffprobe for ever
  // The listing starts with the facts, on the guess that the picture is the
  // first video stream; cover art before it has it listed again.
  auto first = std::async(std::launch::async, [&] { return list_picture_packets(path, 0, cancel); });
  ProbedVideo probed{probe_media(path, cancel), nullptr, 0.0, ""};
  std::optional<PictureListing> listing = first.get();
  int number = 0;  // the picture among the video streams
  for (const StreamFacts& s : probed.media.streams()) {
    if (s.type != "video") continue;
    if (!s.cover_art) {
      if (number > 0) listing = list_picture_packets(path, number, cancel);
      if (listing) probed.packets = std::make_shared<const PictureListing>(std::move(*listing));
      break;
    }
    ++number;
  }
  read_duration(probed, path, cancel);
  return probed;
}

FrameTimeline frame_timeline_of(const ProbedVideo& video) {
  const MediaFacts& media = video.media;
  const PictureListing* packets = video.packets.get();
  const double fps = media.avg_fps();
  const double duration = video.duration;
  const FrameTimes times = packets ? frame_times_of(*packets) : FrameTimes{};
  const double tick = packets && packets->tb_num > 0
                          ? static_cast<double>(packets->tb_num) / static_cast<double>(packets->tb_den)
                          : 0.0;
  if (evenly_spaced(times, tick, fps)) {
    const double first = times.starts.front();
    return FrameTimeline::constant_rate(fps, duration, first,
                                        first + static_cast<double>(times.starts.size()) / fps);
  }
  if (!times.starts.empty()) return FrameTimeline::timestamped(times.starts, times.end, duration, fps);
  StreamFacts picture;
  for (StreamFacts& s : media.streams())
    if (s.type == "video" && !s.cover_art) {
      picture = std::move(s);
      break;
    }
  // Frame 0 is where the picture starts, which may lie after the start of
  // the file (a Matroska picture 21 ms after its primed sound, a picture
  // that starts after its sound).
  return FrameTimeline::constant_rate(fps, duration, picture.start, picture_end(picture, fps, duration));
}

std::string even_size_crop(const SourceFacts& src) {
  if (src.width <= 1 || src.height <= 1 || (src.width % 2 == 0 && src.height % 2 == 0)) return "";
  return ",crop=" + std::to_string(src.width / 2 * 2) + ":" + std::to_string(src.height / 2 * 2) + ":0:0";
}

}  // namespace vidprune
