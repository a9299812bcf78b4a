/*
 * Reduces ffprobe's packet listing of a written output to counts and lengths and compares them
 * with the job's plan. read_output_listing gathers packets and stream descriptions separately by
 * stream index, then joins them, because ticks become seconds only through the stream's time base.
 * list_output_pictures runs ffprobe and feeds it the text; output_mismatch words the first
 * difference, and check_output chains the steps and throws it.
 */
#include "edit_engine/output/output_check.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "media_tools/ffmpeg/packet_listing.h"
#include "media_tools/ffmpeg/tool_path.h"
#include "media_tools/process/process.h"
#include "media_tools/text/text.h"

namespace vidprune {
namespace {

// The packets of one stream, in ticks of its time base.
struct StreamSpan {
  std::int64_t packets = 0;
  // The extremes are swapped on purpose: a stream without a single timestamp keeps last and end
  // below first, which the length calculations read as 0 instead of subtracting.
  std::int64_t first = std::numeric_limits<std::int64_t>::max();
  std::int64_t last = std::numeric_limits<std::int64_t>::min();  // the latest start
  std::int64_t end = std::numeric_limits<std::int64_t>::min();
  std::int64_t longest = 0;
  std::vector<std::int64_t> starts;
};

struct StreamKind {
  std::string type;
  bool cover_art = false;
  double tick = 0.0;  // seconds
};

std::string seconds_text(double s) { return format_fixed(s, 3); }

}  // namespace

ListedOutput read_output_listing(std::string_view compact) {
  std::map<std::int64_t, StreamSpan> spans;
  std::map<std::int64_t, StreamKind> kinds;
  for (std::string_view rest = compact; !rest.empty();) {
    const std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with("packet|")) {
      const auto index = parse_int(compact_field(line, "stream_index"));
      if (!index || compact_field(line, "flags").find('D') != std::string_view::npos) continue;
      StreamSpan& s = spans[*index];
      // Counted before the timestamp is looked at: a packet without one is still a frame, but adds
      // nothing to the lengths or starts.
      ++s.packets;
      const auto pts = parse_int(compact_field(line, "pts"));
      const std::int64_t duration = parse_int(compact_field(line, "duration")).value_or(0);
      if (!pts) continue;
      // Packets are listed in stored order, which with B-frames is not display order (0, 1024,
      // 512), so the ends are found by comparison rather than taken from the first and last line.
      s.first = std::min(s.first, *pts);
      s.last = std::max(s.last, *pts);
      s.end = std::max(s.end, *pts + duration);
      s.longest = std::max(s.longest, duration);
      s.starts.push_back(*pts);
    } else if (line.starts_with("stream|")) {
      const auto index = parse_int(compact_field(line, "index"));
      if (!index) continue;
      kinds[*index] = {std::string(compact_field(line, "codec_type")), compact_field(line, "disposition:attached_pic") == "1",
                       ratio_value(compact_field(line, "time_base"))};
    }
  }

  ListedOutput listed;
  OutputFacts& facts = listed.facts;
  bool picture_seen = false;
  // The map runs by ascending stream index, so the picture is the lowest-numbered video stream
  // that is not cover art and has counted packets.
  for (const auto& [index, kind] : kinds) {
    const auto it = spans.find(index);
    if (it == spans.end() || kind.cover_art) continue;
    const StreamSpan& s = it->second;
    if (kind.type == "video" && !picture_seen) {
      picture_seen = true;
      facts.frames = s.packets;
      // Three frames at 0, 512 and 1024 with a tick of 1/12800 give 0.08 s, not 0.12: the last
      // frame's own duration stays out, as in OutputPlan.
      facts.picture_seconds = s.last > s.first ? static_cast<double>(s.last - s.first) * kind.tick : 0.0;
      std::vector<std::int64_t> starts = s.starts;
      std::sort(starts.begin(), starts.end());
      for (const std::int64_t pts : starts) listed.picture_starts.push_back(static_cast<double>(pts) * kind.tick);
    } else if (kind.type == "audio") {
      const double length = s.end > s.first ? static_cast<double>(s.end - s.first) * kind.tick : 0.0;
      // The first track sets the value and later ones can only lower it: tracks of 10.0 and 9.5 s
      // give 9.5.
      facts.sound_seconds = std::min(facts.sound_seconds.value_or(length), length);
      facts.sound_frame = std::max(facts.sound_frame, static_cast<double>(s.longest) * kind.tick);
    }
  }
  return listed;
}

OutputFacts parse_output_listing(std::string_view compact) { return read_output_listing(compact).facts; }

ListedOutput list_output_pictures(const std::string& path, const CancelToken* cancel, bool with_sound,
                                  std::optional<double> mp4_seconds) {
  std::vector<std::string> cmd = {"ffprobe", "-v", "error"};
  if (!with_sound) cmd.insert(cmd.end(), {"-select_streams", "v:0"});
  // The positions, for a listing of the picture alone in parts.
  cmd.insert(cmd.end(), {"-show_entries",
                         "packet=stream_index,pts,duration,flags,pos:stream=index,codec_type,time_base:"
                         "stream_disposition=attached_pic",
                         "-of", "compact"});
  CmdResult r;
  // Listing in parts is for the picture alone; with sound asked for, mp4_seconds has no effect.
  if (!with_sound && mp4_seconds) {
    r = list_mp4_packets(cmd, path, *mp4_seconds, cancel);
  } else {
    cmd.push_back(tool_file_arg(path));
    r = run_cmd(cmd, cancel);
  }
  // Both conditions are needed to report a stop; the exit code without a cancelled token falls
  // through to the general error.
  if (r.exit_code == STOPPED_EXIT && cancel && cancel->cancelled()) throw std::runtime_error("用户已停止处理。");
  if (r.exit_code != 0) throw std::runtime_error("无法检查输出文件：" + trim_unicode_space(utf8_drop_invalid(r.err)));
  return read_output_listing(r.out);
}

OutputFacts list_output(const std::string& path, const CancelToken* cancel) {
  return list_output_pictures(path, cancel).facts;
}

std::optional<std::string> output_mismatch(const OutputFacts& facts, const OutputPlan& plan) {
  // The count has no tolerance and is compared first, so an output that stops early is reported in
  // frames rather than seconds.
  if (facts.frames != plan.frames) {
    const std::string expected = "，应为 " + std::to_string(plan.frames) + " 帧";
    if (facts.frames == 0) return "输出没有视频帧" + expected;
    return (facts.frames < plan.frames ? "输出只有 " : "输出有 ") + std::to_string(facts.frames) + " 帧" + expected;
  }
  // Half a millisecond more: timestamps in milliseconds (Matroska) round.
  if (std::abs(facts.picture_seconds - plan.picture_seconds) > plan.frame_interval + 0.0005)
    return "输出的画面长 " + seconds_text(facts.picture_seconds) + " 秒，应为 " + seconds_text(plan.picture_seconds) +
           " 秒";
  // Without a planned length the sound is not looked at, even if the output has some.
  if (plan.sound_seconds) {
    if (!facts.sound_seconds) return std::string("输出没有声音");
    // AAC at 48 kHz has packets of 1024 samples, about 0.0213 s, so a difference up to about
    // 0.0218 s passes.
    if (std::abs(*facts.sound_seconds - *plan.sound_seconds) > facts.sound_frame + 0.0005)
      return "输出的声音长 " + seconds_text(*facts.sound_seconds) + " 秒，应为 " + seconds_text(*plan.sound_seconds) +
             " 秒";
  }
  return std::nullopt;
}

void check_output(const std::string& path, const OutputPlan& plan, const CancelToken* cancel) {
  if (const auto mismatch = output_mismatch(list_output(path, cancel), plan)) throw OutputMismatch(*mismatch);
}

}  // namespace vidprune
