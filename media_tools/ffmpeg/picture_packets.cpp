/*
 * Has ffprobe list packets in its compact form and reduces the text to a picture listing, to frame
 * times or to the end of the sound. read_line splits a line and hands each field to the caller's
 * lambda, which picks the keys it knows and ignores the rest. The picture path goes from
 * list_picture_packets through parse_picture_listing, whose result frame_times_of turns into
 * seconds without another run; list_sound_end reads its own run and keeps no packets. An
 * unreadable number becomes a default or an absent value, so one odd field does not fail the whole
 * listing.
 */
#include "media_tools/ffmpeg/picture_packets.h"

#include <algorithm>
#include <stdexcept>

#include "media_tools/ffmpeg/log_lines.h"
#include "media_tools/ffmpeg/tool_path.h"
#include "media_tools/text/text.h"

namespace vidprune {
namespace {

// Calls field(key, value) for each "key=value" of a compact line after its
// section name, and returns the section name.
template <class Field>
std::string_view read_line(std::string_view line, Field field) {
  // `at` stays on the bar before the next item. A line without a bar is all section name and calls
  // nothing.
  std::size_t at = line.find('|');
  const std::string_view section = line.substr(0, at);
  while (at != std::string_view::npos) {
    const std::size_t next = line.find('|', at + 1);
    // In "packet|pts=0|duration=512" the bars are at 6 and 12, so the first item has 12 - 6 - 1 =
    // 5 characters; the last item runs to the end of the line.
    const std::string_view item = line.substr(at + 1, next == std::string_view::npos ? next : next - at - 1);
    const std::size_t eq = item.find('=');
    if (eq != std::string_view::npos) field(item.substr(0, eq), item.substr(eq + 1));
    at = next;
  }
  return section;
}

void read_ratio(std::string_view text, std::int64_t& num, std::int64_t& den) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return;
  const auto n = parse_int(text.substr(0, slash));
  const auto d = parse_int(text.substr(slash + 1));
  // Both or neither are set: "0/0" or "N/A" leaves the caller's defaults, which keeps a zero out
  // of later divisions.
  if (n && d && *n > 0 && *d > 0) num = *n, den = *d;
}

}  // namespace

PictureListing parse_picture_listing(std::string_view compact) {
  PictureListing l;
  std::size_t begin = 0;
  while (begin < compact.size()) {
    // Without a final newline find gives npos; the minimum turns that into the end of the text,
    // and the loop ends after this line.
    const std::size_t end = std::min(compact.find('\n', begin), compact.size());
    std::string_view line = compact.substr(begin, end - begin);
    begin = end + 1;
    // With "\r\n" line ends the "\r" would otherwise stick to the line's last value.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with("packet|")) {
      PicturePacket p;
      std::optional<std::int64_t> size;
      read_line(line, [&](std::string_view key, std::string_view value) {
        // A missing or negative duration becomes 0, which frame_times_of treats as not given,
        // while an unreadable pts stays absent, since 0 is a real timestamp.
        if (key == "pts") p.pts = parse_int(value);
        else if (key == "dts") p.dts = parse_int(value);
        else if (key == "duration") p.duration = std::max<std::int64_t>(parse_int(value).value_or(0), 0);
        else if (key == "flags") p.key = value.starts_with('K'), p.discard = value.find('D') != value.npos;
        else if (key == "pos") p.pos = parse_int(value).value_or(-1);
        else if (key == "size") size = parse_int(value);
      });
      // Must run before the push_back, as the empty list marks the first packet. If that one lacks
      // its position or size, both fields keep their defaults; a later packet does not stand in.
      if (l.packets.empty() && p.pos >= 0 && size) l.first_packet_pos = p.pos, l.first_packet_size = *size;
      // A maximum, since positions need not rise in decode order: 200 bytes at 1000 reach to 1200,
      // and a later packet at 500 does not pull that back.
      if (p.pos >= 0 && size) l.data_end = std::max(l.data_end, p.pos + *size);
      l.packets.push_back(p);
    } else if (line.starts_with("stream|")) {
      read_line(line, [&](std::string_view key, std::string_view value) {
        // Text is copied as given except for an "N/A" id and an "unknown" profile, which stay "".
        // The duration and the DURATION tag fill the same field, so the later one in the line
        // stands.
        if (key == "codec_name") l.codec = value;
        else if (key == "pix_fmt") l.pix_fmt = value;
        else if (key == "field_order") l.field_order = value;
        else if (key == "color_primaries") l.color_primaries = value;
        else if (key == "color_transfer") l.color_transfer = value;
        else if (key == "color_space") l.color_space = value;
        else if (key == "color_range") l.color_range = value;
        else if (key == "r_frame_rate") l.frame_rate = value;
        else if (key == "extradata_hash") l.extradata_hash = value;
        else if (key == "time_base") read_ratio(value, l.tb_num, l.tb_den);
        else if (key == "nb_frames") l.declared_frames = std::max<std::int64_t>(parse_int(value).value_or(0), 0);
        else if (key == "duration") l.declared_duration = std::max(parse_double(value).value_or(0.0), 0.0);
        else if (key == "tag:DURATION") l.declared_duration = std::max(read_clock_time(value).value_or(0.0), 0.0);
        else if (key == "index") l.stream_index = static_cast<int>(parse_int(value).value_or(-1));
        else if (key == "id" && value != "N/A") l.stream_id = value;
        else if (key == "profile" && value != "unknown") l.profile = value;
        else if (key == "level") l.level = static_cast<int>(std::max<std::int64_t>(parse_int(value).value_or(0), 0));
        else if (key == "has_b_frames") l.reorder_delay = static_cast<int>(parse_int(value).value_or(0));
      });
    } else if (line.starts_with("format|")) {
      read_line(line, [&](std::string_view key, std::string_view value) {
        if (key == "format_name") l.container = value;
        else if (key == "start_time") l.container_start = parse_double(value).value_or(0.0);
        else if (key == "size") l.file_size = parse_int(value).value_or(-1);
      });
    }
  }
  return l;
}

std::optional<PictureListing> list_picture_packets(const std::string& path, int video_number,
                                                   const CancelToken* cancel) {
  // No checksum of the parameter sets (-show_data_hash): asked for with the
  // packets, ffprobe hashes every packet's data too (3.5 of 5.2 s on two
  // hours of 1080p).
  const CmdResult r = run_cmd({"ffprobe", "-v", "error", "-select_streams", "v:" + std::to_string(video_number),
                               "-show_entries",
                               "format=format_name,start_time,size:stream=codec_name,pix_fmt,field_order,time_base,"
                               "r_frame_rate,nb_frames,duration,index,id,profile,level,has_b_frames,"
                               "color_primaries,color_transfer,color_space,color_range:"
                               "stream_tags=DURATION:packet=pts,dts,duration,flags,pos,size",
                               "-of", "compact", tool_file_arg(path)},
                              cancel);
  // Asked before the exit status, so that a stop throws and is not mistaken for a file ffprobe
  // cannot read.
  if (cancel && cancel->cancelled()) throw std::runtime_error(utf8_drop_invalid(r.err));
  if (r.exit_code != 0) return std::nullopt;
  return parse_picture_listing(r.out);
}

std::optional<double> list_sound_end(const std::string& path, const CancelToken* cancel) {
  // "a" selects all the sound streams; each may have its own time base, so the packets carry their
  // stream's index.
  const CmdResult r = run_cmd({"ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
                               "format=start_time:stream=index,time_base:packet=stream_index,pts,duration", "-of",
                               "compact", tool_file_arg(path)},
                              cancel);
  if (cancel && cancel->cancelled()) throw std::runtime_error(utf8_drop_invalid(r.err));
  if (r.exit_code != 0) return std::nullopt;
  // Each packet's end in ticks of its stream, the streams' time bases after them.
  std::vector<std::pair<std::int64_t, std::int64_t>> ends;  // stream index, end
  std::vector<std::pair<std::int64_t, double>> ticks;       // stream index, seconds a tick
  double container_start = 0.0;
  for (const std::string& line : split_unicode_lines(r.out)) {
    // Declared anew for each line, so no value carries over from the line before.
    std::optional<std::int64_t> index, pts, num, den;
    std::int64_t duration = 0;
    const std::string_view section = read_line(line, [&](std::string_view key, std::string_view value) {
      if (key == "stream_index" || key == "index") index = parse_int(value);
      else if (key == "pts") pts = parse_int(value);
      else if (key == "duration") duration = std::max<std::int64_t>(parse_int(value).value_or(0), 0);
      else if (key == "time_base") {
        // 0 marks a ratio that could not be read; such a stream gets no tick and its packets are
        // left out below.
        std::int64_t n = 0, d = 1;
        read_ratio(value, n, d);
        if (n > 0) num = n, den = d;
      } else if (key == "start_time") container_start = parse_double(value).value_or(0.0);
    });
    // A packet without a timestamp is passed over; one without a duration ends where it starts.
    if (section == "packet" && index && pts) ends.push_back({*index, *pts + duration});
    if (section == "stream" && index && num) ticks.push_back({*index, static_cast<double>(*num) / *den});
  }
  std::optional<double> end;
  // The latest end over all streams wins: 96000 ticks of 1/48000 s with a container start of 0.5
  // end at 1.5. An end before the container's start counts as 0, and without a matching pair there
  // is no value.
  for (const auto& [index, at] : ends)
    for (const auto& [stream, tick] : ticks)
      if (stream == index) end = std::max(end.value_or(0.0), static_cast<double>(at) * tick - container_start);
  return end;
}

FrameTimes frame_times_of(const PictureListing& listing) {
  FrameTimes times;
  if (listing.tb_num <= 0) return times;
  std::vector<std::int64_t> pts;
  std::int64_t end = 0;
  for (const PicturePacket& p : listing.packets) {
    // Skipped before the timestamp is looked at, so a discarded packet without one does not void
    // the result.
    if (p.discard) continue;
    // `times` is still empty here: one shown frame without a timestamp means no times at all, not
    // a list with a gap that would shift the later frames.
    if (!p.pts) return times;
    pts.push_back(*p.pts);
    end = std::max(end, *p.pts + p.duration);
  }
  if (pts.empty()) return times;
  // Packets come in decode order, which differs from display order where frames are reordered.
  std::sort(pts.begin(), pts.end());
  const double tick = static_cast<double>(listing.tb_num) / static_cast<double>(listing.tb_den);
  for (std::int64_t t : pts) times.starts.push_back(static_cast<double>(t) * tick - listing.container_start);
  // With starts 0, 512 and 1024 and no last duration, the end is 2 * 1024 - 512 = 1536, or 0.12 s
  // at 1/12800. A lone frame has no interval to borrow and lasts one tick.
  if (end <= pts.back()) end = pts.size() > 1 ? 2 * pts.back() - pts[pts.size() - 2] : pts.back() + 1;
  times.end = static_cast<double>(end) * tick - listing.container_start;
  return times;
}

}  // namespace vidprune
