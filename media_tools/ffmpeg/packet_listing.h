#pragma once
// ffprobe's listing of one stream's packets ("-of compact", one "packet|…"
// line each) of an MP4 or QuickTime file, read in parts side by side.
// ffprobe reads every packet's data to list it, so on a long file the read
// dominates (two hours of 1080p: 5.5 GB, over a second); each part is read
// from a seek on (ffprobe's -read_intervals). The MP4 index gives every
// packet its timestamps, position and flags whatever the seek, so the part
// read after a seek prints the very lines one run from the start would;
// each part overlaps the one before, the parts are joined where they meet
// line for line, and any doubt (a part that failed, no overlap, lines that
// differ) throws them away for one run.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media_tools/process/process.h"

namespace vidprune {

// The value of `key` in one line of compact output; "" when absent.
std::string_view compact_field(std::string_view line, std::string_view key);

// A part reads at least this much of the file.
inline constexpr std::int64_t LISTING_PART_BYTES = std::int64_t{512} << 20;

// What one run of `args` (ffprobe and its options: one stream selected,
// "pos" among the packet entries, "-of compact") on `path`, an MP4 or
// QuickTime file about `seconds` long from 0, prints: its packet lines in
// order, then its other sections. Parts of `part_bytes` or more, at most
// one a processor; a smaller file is one run.
CmdResult list_mp4_packets(const std::vector<std::string>& args, const std::string& path, double seconds,
                           const CancelToken* cancel, std::int64_t part_bytes = LISTING_PART_BYTES);

// The parts' listings joined: the packet lines of each part up to where the
// next part's first packet line stands in it, the next part's from there,
// then the first part's other lines. None when a part has no packet line,
// one without a position, or its first line is not among the lines of the
// part before, or the lines after it are not the next part's.
std::optional<std::string> join_listing_parts(const std::vector<std::string>& parts);

}  // namespace vidprune
