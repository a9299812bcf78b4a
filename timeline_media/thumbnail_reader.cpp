/*
 * Runs a stretch decode and passes its pictures on under the frame indices they show. Both public
 * readers end in read_thumbnails, one asking for the keyframes of the whole video, the other for a
 * clamped span. The sink's answer, or a picture past the span, ends the decode.
 */
#include "timeline_media/thumbnail_reader.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "media_tools/process/process.h"
#include "preview/stretch_decoder.h"

namespace vidprune {
namespace {

void read_thumbnails(const StretchRequest& request, const FrameTimeline& frames, FrameSpan span,
                     const CancelToken* cancel, const ThumbnailSink& deliver) {
  if (cancel && cancel->cancelled()) return;
  // Filled once the process exists and kept until this function returns, so a stop can reach
  // ffmpeg for as long as the decode runs.
  std::optional<StoppableChild> child;
  decode_stretch(
      request, [&](const std::shared_ptr<Process>& process) { child.emplace(cancel, process); },
      [&](DecodedPicture decoded) {
        const std::int64_t frame = frames.nearest(tick_seconds(decoded.pts, decoded.time_base));
        if (frame < span.begin) return true;
        if (frame >= span.end) return false;
        return deliver(frame, std::move(decoded.picture));
      });
}

}  // namespace

Size thumbnail_size(Size source, int height) {
  if (source.width <= 0 || source.height <= 0) return {2 * ((height * 16 / 9 + 1) / 2), height};
  // Halved, rounded and doubled to get an even width: 1920x1080 at height 50 gives 44.4, then 44,
  // then 88.
  const long w = std::lround(static_cast<double>(height) * source.width / source.height / 2.0) * 2;
  return {static_cast<int>(std::max(2L, w)), height};
}

void read_keyframe_thumbnails(const std::string& path, Size size, const FrameTimeline& frames,
                              const CancelToken* cancel, const ThumbnailSink& deliver) {
  read_thumbnails({path, 0.0, std::nullopt, size, true}, frames, {0, frames.count()}, cancel, deliver);
}

void read_frame_thumbnails(const std::string& path, Size size, const FrameTimeline& frames, FrameSpan span,
                           const CancelToken* cancel, const ThumbnailSink& deliver) {
  span.begin = std::clamp<std::int64_t>(span.begin, 0, frames.count());
  // Clamped from span.begin upwards, so a reversed span becomes empty and returns below without
  // starting ffmpeg.
  span.end = std::clamp<std::int64_t>(span.end, span.begin, frames.count());
  if (span.begin == span.end) return;
  const double from = std::max(0.0, frames.picture_instant(span.begin));
  // A little past the last frame's start; frames beyond the span end the read.
  const double length = frames.start(span.end) - from + 0.5 / frames.fps();
  read_thumbnails({path, from, length, size, false}, frames, span, cancel, deliver);
}

}  // namespace vidprune
