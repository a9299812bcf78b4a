/*
 * Turns a video stream's packets, listed in decode order, into display-order facts: sorted times,
 * split positions and keyframe indices. A path leads to a listing and the listing to the index;
 * the split search needs only times and key flags. It must see the packets in decode order, so the
 * times are sorted in a separate list.
 */
#include "edit_engine/smart/keyframe_index.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <stdexcept>

#include "media_tools/text/text.h"

namespace vidprune {

SplitPoints find_split_points(std::span<const VideoPacket> packets) {
  const std::size_t n = packets.size();
  std::vector<std::size_t> by_pts(n);
  std::iota(by_pts.begin(), by_pts.end(), 0);
  // Stable, so that packets with equal pts rank in decode order and the result does not vary.
  std::stable_sort(by_pts.begin(), by_pts.end(),
                   [&](std::size_t a, std::size_t b) { return packets[a].pts < packets[b].pts; });
  std::vector<std::int64_t> rank(n);
  for (std::size_t r = 0; r < n; ++r) rank[by_pts[r]] = static_cast<std::int64_t>(r);

  SplitPoints points;
  std::int64_t highest_before = -1;  // the highest display rank decoded so far
  // Ranks 0 3 1 2 4 give copy ends 1 and 4: before packet 1 the highest rank is 0, before packets
  // 2 and 3 it is 3, too high, and before packet 4 it is 3 again, which now fits. The end, 5, is
  // added after the loop.
  for (std::size_t d = 0; d < n; ++d) {
    const auto position = static_cast<std::int64_t>(d);
    // Ranks are a permutation: the packets so far display exactly the first
    // frames when the highest of them is the last.
    if (highest_before == position - 1) {
      if (position > 0) points.copy_ends.push_back(position);
      // A key packet at position 4 with rank 6 has two later packets displayed before it, so it
      // gives a copy end but no cut point.
      if (packets[d].key && rank[d] == position) points.cut_points.push_back(position);
    }
    highest_before = std::max(highest_before, rank[d]);
  }
  if (n > 0) points.copy_ends.push_back(static_cast<std::int64_t>(n));
  return points;
}

KeyframeIndex keyframe_index_of(const PictureListing& listing) {
  if (listing.tb_num <= 0) throw std::runtime_error("ffprobe 没有给出视频流");
  KeyframeIndex index;
  index.container = listing.container;
  index.container_start = listing.container_start;
  index.codec = listing.codec;
  index.pix_fmt = listing.pix_fmt;
  index.field_order = listing.field_order;
  index.color_primaries = listing.color_primaries;
  index.color_transfer = listing.color_transfer;
  index.color_space = listing.color_space;
  index.color_range = listing.color_range;
  index.profile = listing.profile;
  index.level = listing.level;
  index.reorder_delay = listing.reorder_delay;
  index.stream_index = listing.stream_index;
  index.stream_id = listing.stream_id;
  index.extradata_hash = listing.extradata_hash;
  index.tb_num = listing.tb_num;
  index.tb_den = listing.tb_den;
  // Where the first packet lies, for reading it without another run.
  index.first_packet_pos = listing.first_packet_pos;
  index.first_packet_size = listing.first_packet_size;

  std::vector<VideoPacket> packets;
  for (const PicturePacket& p : listing.packets) {
    // Display order cannot be built with a pts missing, while a missing dts is only recorded as
    // NO_DTS.
    if (!p.pts) throw std::runtime_error("ffprobe 给出的 pts 不是整数");
    packets.push_back({*p.pts, p.key});
    index.dts.push_back(p.dts.value_or(NO_DTS));
  }
  index.splits = find_split_points(packets);
  for (const VideoPacket& p : packets) index.frame_pts.push_back(p.pts);
  std::sort(index.frame_pts.begin(), index.frame_pts.end());
  // The display index is found by searching the sorted times; among equal times it is the first
  // one's.
  for (const VideoPacket& p : packets)
    if (p.key)
      index.key_frames.push_back(std::lower_bound(index.frame_pts.begin(), index.frame_pts.end(), p.pts) -
                                 index.frame_pts.begin());
  // The indices were gathered in decode order, which need not ascend in display order.
  std::sort(index.key_frames.begin(), index.key_frames.end());
  return index;
}

KeyframeIndex read_keyframe_index(const std::string& path, const CancelToken* cancel) {
  const std::optional<PictureListing> listing = list_picture_packets(path, 0, cancel);
  if (!listing) throw std::runtime_error("ffprobe 没有给出视频流");
  return keyframe_index_of(*listing);
}

}  // namespace vidprune
