/*
 * Shares the listing of a large file among several ffprobe runs at once and stitches their text
 * together. The number of parts comes from the file's size, its length and the processors; the
 * outputs are then joined in interval order by comparing whole lines where two parts overlap. The
 * join holds views into the parts' strings until the result is built, so those strings must stay
 * alive and unchanged. If a part fails or two do not meet, one run over the whole file replaces
 * them, which costs time but not the listing.
 */
#include "media_tools/ffmpeg/packet_listing.h"

#include <algorithm>
#include <filesystem>
#include <future>

#include "media_tools/ffmpeg/tool_path.h"
#include "media_tools/process/processors.h"
#include "media_tools/text/text.h"
#include "media_tools/text/utf8_path.h"

namespace vidprune {
namespace {

// Each part reads on this far past where the next begins: the next one's
// seek lands on the keyframe before its start, which the part before must
// have listed for the two to meet.
constexpr double OVERLAP_SECONDS = 2.0;
// Each part is a process and a thread of its own; with parts of 512 MiB the cap is reached at 4
// GiB.
constexpr std::int64_t MAX_PARTS = 8;

// The views point into `text`. A final newline adds no empty line: "a\nb\n" gives "a" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    lines.push_back(text.substr(0, nl));
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
  }
  return lines;
}

bool is_packet(std::string_view line) { return line.starts_with("packet|"); }

// The position tells two packets with the same timestamps apart.
bool has_position(std::string_view line) {
  const std::string_view pos = compact_field(line, "pos");
  return !pos.empty() && pos.front() >= '0' && pos.front() <= '9';
}

// "START%END" of each part, in seconds on the file's timeline.
std::vector<std::string> part_intervals(double seconds, int parts) {
  // 100 s in 4 parts give, but for the decimals, "%27", "25%52", "50%77" and "75%". The outer ends
  // stay open so that packets before 0 or past the stated length are listed too.
  const auto at = [&](int i) { return seconds * i / parts; };
  std::vector<std::string> intervals;
  for (int i = 0; i < parts; ++i) {
    const std::string from = i == 0 ? "" : format_fixed(at(i), 6);
    const std::string to = i == parts - 1 ? "" : format_fixed(at(i + 1) + OVERLAP_SECONDS, 6);
    intervals.push_back(from + "%" + to);
  }
  return intervals;
}

}  // namespace

std::string_view compact_field(std::string_view line, std::string_view key) {
  std::size_t pos = 0;
  while (pos < line.size()) {
    std::size_t end = line.find('|', pos);
    if (end == std::string_view::npos) end = line.size();
    const std::string_view item = line.substr(pos, end - pos);
    // The "=" must follow the key directly, so "pts" does not match "pts_time=…".
    if (item.size() > key.size() && item.starts_with(key) && item[key.size()] == '=')
      return item.substr(key.size() + 1);
    pos = end + 1;
  }
  return {};
}

std::optional<std::string> join_listing_parts(const std::vector<std::string>& parts) {
  std::vector<std::string_view> packets, others;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    std::vector<std::string_view> mine;
    for (const std::string_view line : lines_of(parts[p])) {
      if (is_packet(line)) mine.push_back(line);
      else if (p == 0) others.push_back(line);
    }
    if (mine.empty() || !std::all_of(mine.begin(), mine.end(), has_position)) return std::nullopt;
    if (p > 0) {
      // The part before ends inside this one: its last lines are this one's first.
      const auto meet = std::find(packets.rbegin(), packets.rend(), mine.front());
      if (meet == packets.rend()) return std::nullopt;
      // A reverse iterator's distance to rend() is the index plus one. With a b c d before and c d
      // e now, the hit is c: at = 2, shared = 2, and a b is kept before c d e is added.
      const std::size_t at = static_cast<std::size_t>(packets.rend() - meet) - 1;
      const std::size_t shared = packets.size() - at;
      // The size test must come first, as std::equal would otherwise read past the end of `mine`.
      if (shared > mine.size() || !std::equal(packets.begin() + static_cast<std::ptrdiff_t>(at), packets.end(), mine.begin()))
        return std::nullopt;
      packets.resize(at);
    }
    packets.insert(packets.end(), mine.begin(), mine.end());
  }
  std::string joined;
  for (const auto* lines : {&packets, &others})
    for (const std::string_view line : *lines) joined.append(line).push_back('\n');
  return joined;
}

CmdResult list_mp4_packets(const std::vector<std::string>& args, const std::string& path, double seconds,
                           const CancelToken* cancel, std::int64_t part_bytes) {
  std::vector<std::string> one = args;
  one.push_back(tool_file_arg(path));
  std::error_code error;
  const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(native_path(path), error));
  // A failed size query or a length that is not above 0 (NaN included) means one run. 5.5 GB holds
  // ten whole parts of 512 MiB, which the cap and the processors then reduce; 900 MB holds one and
  // is not split.
  const std::int64_t parts = error || part_bytes <= 0 || !(seconds > 0)
                                 ? 1
                                 : std::min({bytes / part_bytes, MAX_PARTS, std::int64_t{allowed_processors()}});
  if (parts < 2) return run_cmd(one, cancel);

  std::vector<std::future<CmdResult>> runs;
  for (const std::string& interval : part_intervals(seconds, static_cast<int>(parts))) {
    std::vector<std::string> cmd = args;
    cmd.insert(cmd.end(), {"-read_intervals", interval, tool_file_arg(path)});
    // std::launch::async starts the run now; a deferred one would wait for get() and the parts
    // would run in turn. Such futures also wait when destroyed, so no run outlives this call and
    // its use of `cancel`.
    runs.push_back(std::async(std::launch::async, [cmd = std::move(cmd), cancel] { return run_cmd(cmd, cancel); }));
  }
  std::vector<std::string> outs;
  std::string errors;
  bool failed = false;
  // Collected in the order of the intervals, not of finishing, because the join compares each part
  // with the one before.
  for (auto& run : runs) {
    CmdResult r = run.get();
    failed = failed || r.exit_code != 0;
    errors += r.err;
    outs.push_back(std::move(r.out));
  }
  // Tested before the join and the fallback: a stopped part must not pass for a failed one and set
  // off a run over the whole file.
  if (cancel && cancel->cancelled()) return {STOPPED_EXIT, "", errors};
  if (!failed)
    if (std::optional<std::string> text = join_listing_parts(outs)) return {0, std::move(*text), errors};
  return run_cmd(one, cancel);
}

}  // namespace vidprune
