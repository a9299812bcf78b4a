/*
 * Turns packets flagged as keyframes into frame indices: the pts becomes seconds, the container's
 * start is taken off, and the nearest frame of the grid is recorded.
 */
#include "timeline_media/keyframe_marks.h"

#include <algorithm>

namespace vidprune {

std::vector<std::int64_t> keyframe_frames(const PictureListing& listing, const FrameTimeline& frames) {
  std::vector<std::int64_t> keys;
  if (!frames.has_grid() || listing.tb_num <= 0 || listing.tb_den <= 0) return keys;
  const double tick = static_cast<double>(listing.tb_num) / static_cast<double>(listing.tb_den);
  // On the file's timeline as the frame timeline reads the same listing.
  for (const PicturePacket& p : listing.packets)
    if (p.key && !p.discard && p.pts)
      keys.push_back(frames.nearest(static_cast<double>(*p.pts) * tick - listing.container_start));
  // Sorted first because unique drops only neighbouring duplicates, and two keyframes can round to
  // the same frame.
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

}  // namespace vidprune
