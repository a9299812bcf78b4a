#pragma once
// The preview's frame cache: pictures of the frames around the preview's
// position, decoded beside the written grab by one ffmpeg per stretch and
// kept for one video within a byte bound. A lookup answers with exactly the
// frame the grab would show for the instant, or with nothing. A jump far
// from everything held lands on a decode from its instant; the grab stays
// the way to every other picture that is not held, and to those a decode
// fails to deliver.
//
// All calls come from one thread (the UI thread); decodes run on threads of
// their own and report through `arrived`.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "preview/image/image.h"

namespace vidprune {

struct FrameCacheState;

// The video the cache holds pictures of: its file and the picture size of
// its first video stream, as the caller probed them.
struct CachedVideo {
  std::string path;
  Size size;
};

class FrameCache {
 public:
  static constexpr std::size_t BYTE_LIMIT = 256u << 20;
  // Seconds decoded on each side of the instant a decode starts for.
  static constexpr double WINDOW = 2.0;

  // `arrived` is called on a decoding thread after it added a frame and when
  // it ended; it must only hand the news on (post it), never call back in.
  explicit FrameCache(std::function<void()> arrived, std::size_t byte_limit = BYTE_LIMIT,
                      double window = WINDOW);
  // Ends every decode without waiting for it; once it returns, `arrived`
  // is never called again (a call under way is waited for).
  ~FrameCache();
  FrameCache(const FrameCache&) = delete;
  FrameCache& operator=(const FrameCache&) = delete;

  // The video the calls below are about. Another video than the one before
  // forgets every picture and ends every decode first, so nothing of the old
  // video can show up. Without a picture size (no video stream) nothing is
  // decoded and nothing is held.
  void set_video(const CachedVideo& video);

  // The picture a grab of the video at t would show, shrunk as the preview
  // shrinks it into `box` (width limit box.width, then fit inside box), when
  // it is held.
  std::optional<Image> find(double t, Size box);

  // For an instant whose picture is not held: true when a running decode
  // will deliver it (`arrived` tells when); otherwise every decode that
  // cannot serve t is ended, so that the grab has the machine, and false.
  bool expect(double t, Size box);

  // A jump to t, or a video's first picture, far from every decode and
  // every held frame: starts one decode at t itself, kept open ahead of it,
  // so that the picture of t comes as a grab's would, at a grab's cost, and
  // the frames after it follow from the same ffmpeg run; a step forward
  // right after the landing finds its frame held. True when it started one
  // (`arrived` tells of its pictures, and when it ends without t); false
  // near a decode or held frames, where the grab and prefetch serve as
  // before.
  bool land(double t, Size box);

  // The preview shows t: decode the stretch around it if nothing holds or
  // decodes it, keep a forward decode ahead of t, and extend the held
  // stretch backwards when t comes near its start while moving back.
  void prefetch(double t, Size box);

  // Ends the decodes that make pictures of this size.
  void end_decodes(Size box);

  std::size_t bytes() const;

 private:
  std::shared_ptr<FrameCacheState> state_;  // shared with the decoding threads
};

}  // namespace vidprune
