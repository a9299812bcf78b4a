/*
 * Takes numbers out of single log lines by searching for a key and reading on from it; helpers
 * given the view by reference move it past what they read. No state is kept between lines, so a
 * caller must hold on to the time base from its own line to give the later frame timestamps a
 * length in seconds. Text that does not fit yields no value, or the kind Other, instead of an
 * error.
 */
#include "media_tools/ffmpeg/log_lines.h"

#include "media_tools/text/text.h"

namespace vidprune {
namespace {

void skip_blanks(std::string_view& rest) {
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
}

// Works on its own copy of the view; blanks go first because showinfo pads its numbers, as in
// "pts:    512".
std::optional<std::int64_t> leading_int(std::string_view rest) {
  skip_blanks(rest);
  return take_int(rest);
}

// The text after the first `key` of the line; none without one.
std::optional<std::string_view> after(std::string_view line, std::string_view key) {
  const std::size_t at = line.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  return line.substr(at + key.size());
}

// Two integers around a separator: "1/12800", "160x90".
bool read_pair(std::string_view rest, char separator, std::int64_t& a, std::int64_t& b) {
  skip_blanks(rest);
  const auto first = take_int(rest);
  if (!first || !rest.starts_with(separator)) return false;
  rest.remove_prefix(1);
  const auto second = take_int(rest);
  if (!second) return false;
  // Set only once both numbers are read, so a failed call leaves the caller's values alone.
  a = *first, b = *second;
  return true;
}

// An unsigned number at the start of `rest`, moved past it.
std::optional<double> take_unsigned(std::string_view& rest) {
  // The digit test comes first so that a sign or "N/A" is refused before the number reader sees
  // it.
  if (rest.empty() || rest.front() < '0' || rest.front() > '9') return std::nullopt;
  return take_double(rest);
}

}  // namespace

// "00:01:02.50" gives 0 * 3600 + 1 * 60 + 2.5 = 62.5; minutes and seconds are not held below 60.
std::optional<double> read_clock_time(std::string_view rest) {
  const auto h = take_unsigned(rest);
  if (!h || !rest.starts_with(':')) return std::nullopt;
  rest.remove_prefix(1);
  const auto m = take_unsigned(rest);
  if (!m || !rest.starts_with(':')) return std::nullopt;
  rest.remove_prefix(1);
  const auto s = take_unsigned(rest);
  if (!s) return std::nullopt;
  return *h * 3600.0 + *m * 60.0 + *s;
}

bool is_showinfo_line(std::string_view line) { return line.find("[Parsed_showinfo") != std::string_view::npos; }

ShowinfoLine read_showinfo_line(std::string_view line) {
  ShowinfoLine read;
  if (!is_showinfo_line(line)) return read;
  if (const auto tb = after(line, "config in time_base:")) {
    // A zero or unreadable ratio leaves the kind Other even if a field was filled, so go by the
    // kind.
    if (read_pair(*tb, '/', read.tb_num, read.tb_den) && read.tb_num > 0 && read.tb_den > 0)
      read.kind = ShowinfoLine::TimeBase;
    return read;
  }
  if (const auto range = after(line, "] color_range:")) {
    read.kind = ShowinfoLine::ColourRange;
    // "tv", and "unknown" as any scaler takes it, are video range.
    read.full_range = range->starts_with("pc");
    return read;
  }
  const auto n = line.find("] n:");
  const auto pts_text = after(line, " pts:");
  if (n == std::string_view::npos || !pts_text || line.find(" pts:") < n) return read;
  const auto pts = leading_int(*pts_text);
  if (!pts) return read;
  read.kind = ShowinfoLine::Frame;
  read.pts = *pts;
  std::int64_t w = 0, h = 0;
  // The blank in the key keeps " pts:" from matching; a size out of range stays 0 while the line
  // still counts as a frame.
  if (const auto size = after(line, " s:"); size && read_pair(*size, 'x', w, h) && w > 0 && h > 0 && w < 1 << 20 &&
                                            h < 1 << 20)
    read.width = static_cast<int>(w), read.height = static_cast<int>(h);
  return read;
}

std::optional<double> read_duration_line(std::string_view line) {
  const auto d = after(line, "  Duration: ");
  if (!d) return std::nullopt;
  return read_clock_time(*d);
}

std::optional<double> _parse_time_from_line(std::string_view line) {
  // Goes on to the next "time=" when one is followed by "N/A" or a sign.
  for (std::size_t at = line.find("time="); at != std::string_view::npos; at = line.find("time=", at + 1))
    if (const auto t = read_clock_time(line.substr(at + 5))) return t;
  return std::nullopt;
}

}  // namespace vidprune
