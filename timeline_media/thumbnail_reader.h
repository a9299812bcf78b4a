#pragma once
// Reading the filmstrip's thumbnails through ffmpeg: the keyframes of the
// whole video for the overview (a keyframe-only decode, -skip_frame nokey,
// which costs a small part of a full decode), and every frame of a stretch
// for a zoomed-in view. Pictures are scaled inside ffmpeg and arrive as raw
// RGB on a pipe, each with the frame of the frame timeline it shows.
#include <cstdint>
#include <functional>
#include <string>

#include "edit_engine/rules/frame_timeline.h"
#include "media_tools/process/cancel_token.h"
#include "preview/image/image.h"

namespace vidprune {

// A thumbnail `height` pixels high with the source's aspect (even width, at
// least 2).
Size thumbnail_size(Size source, int height);

// Gets each picture with its frame, ascending; returns false to end early.
using ThumbnailSink = std::function<bool(std::int64_t frame, Image picture)>;

// The keyframes of the whole video. A stop of the token ends the decode;
// a decode that fails simply delivers fewer pictures. Throws SpawnError when
// ffmpeg cannot be started. Expects a grid.
void read_keyframe_thumbnails(const std::string& path, Size size, const FrameTimeline& frames,
                              const CancelToken* cancel, const ThumbnailSink& deliver);

// Every frame of `span` (an accurate seek to its first frame), the same way.
void read_frame_thumbnails(const std::string& path, Size size, const FrameTimeline& frames, FrameSpan span,
                           const CancelToken* cancel, const ThumbnailSink& deliver);

}  // namespace vidprune
