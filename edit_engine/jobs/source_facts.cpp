#include "edit_engine/jobs/source_facts.h"

#include <algorithm>
#include <stdexcept>

namespace vidprune {

SourceFacts probe_source(const std::string& path, const CancelToken* cancel) {
  const MediaFacts media = probe_media(path, cancel);
  if (!media.has_moving_picture()) throw std::runtime_error(NO_VIDEO_STREAM);
  if (media.is_still_image()) throw std::runtime_error(STILL_IMAGE);
  SourceFacts facts;
  facts.duration = media.duration();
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
  facts.frames = frame_timeline_of(media);
  return facts;
}

namespace {

double picture_end(const StreamFacts& picture, double fps, double duration) {
  if (picture.frames <= 0 || !(fps > 0)) return duration;
  return std::min(duration, picture.start + static_cast<double>(picture.frames) / fps);
}

}  // namespace

double picture_end(const SourceFacts& src) { return picture_end(src.picture, src.fps, src.duration); }

FrameTimeline frame_timeline_of(const MediaFacts& media) {
  StreamFacts picture;
  for (StreamFacts& s : media.streams())
    if (s.type == "video" && !s.cover_art) {
      picture = std::move(s);
      break;
    }
  const double fps = media.avg_fps();
  const double duration = media.duration();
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
