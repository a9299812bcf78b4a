/*
 * Parses SubRip and ASS text into timed events, moves the events through a keep list and prints
 * them again. Both readers work on views into the caller's buffer and copy text into strings of
 * their own only when they store it. Times are seconds as doubles between reading and writing, and
 * clock_text alone rounds them to the format's unit. An ASS event keeps the text around its two
 * clocks as it came, so that only the clocks are printed anew.
 */
#include "edit_engine/jobs/subtitle_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "edit_engine/jobs/output_times.h"

namespace vidprune {
namespace {

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    // The later checks for blank lines and clocks trim spaces and tabs only, so the '\r' has to go
    // here.
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // A last line without '\n' has end equal to the size, hence the cap. A file that ends in '\n'
    // gives no extra empty line.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool all_digits(std::string_view s) {
  // all_of is true for an empty range; the first test keeps a blank line from passing as a cue
  // number.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The leading digits of s as a number, taken off s; none without digits.
std::optional<std::int64_t> take_number(std::string_view& s) {
  // At most 12 digits are taken, so v cannot overflow. A thirteenth stays in s and makes
  // read_clock's next check fail.
  std::size_t n = 0;
  while (n < s.size() && n < 12 && s[n] >= '0' && s[n] <= '9') ++n;
  if (n == 0) return std::nullopt;
  std::int64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v = v * 10 + (s[i] - '0');
  s.remove_prefix(n);
  return v;
}

// Leaves s as it was on a mismatch, so read_clock can try ',' first and then '.'.
bool take(std::string_view& s, char c) {
  if (s.empty() || s.front() != c) return false;
  s.remove_prefix(1);
  return true;
}

// "H:MM:SS,mmm" (SubRip; also with ".") or "H:MM:SS.cc" (ASS) in seconds.
std::optional<double> read_clock(std::string_view s) {
  s = trimmed(s);
  const auto h = take_number(s);
  if (!h || !take(s, ':')) return std::nullopt;
  const auto m = take_number(s);
  if (!m || !take(s, ':')) return std::nullopt;
  const auto sec = take_number(s);
  if (!sec || !(take(s, ',') || take(s, '.'))) return std::nullopt;
  // Counted before take_number shortens s, because the count sets the scale: "5" is 5/10, "50" is
  // 50/100 and "500" is 500/1000, each half a second.
  const std::size_t digits = s.size();
  const auto fraction = take_number(s);
  if (!fraction || !s.empty()) return std::nullopt;
  return static_cast<double>(*h * 3600 + *m * 60 + *sec) + static_cast<double>(*fraction) / std::pow(10.0, digits);
}

// v with at least `width` digits, zeros in front.
std::string padded(std::int64_t v, std::size_t width) {
  std::string s = std::to_string(v);
  if (s.size() < width) s.insert(0, width - s.size(), '0');
  return s;
}

// Seconds as "HH:MM:SS,mmm" (units 1000) or "H:MM:SS.cc" (units 100).
std::string clock_text(double seconds, int units) {
  // Rounding before the split lets a carry reach the higher fields: 59.9996 s at 1000 units is
  // 60000, printed as "00:01:00,000". Negative times become zero.
  const std::int64_t total = std::llround(std::max(seconds, 0.0) * units);
  const std::int64_t whole = total / units;
  const bool srt = units == 1000;
  return padded(whole / 3600, srt ? 2 : 1) + ":" + padded(whole / 60 % 60, 2) + ":" + padded(whole % 60, 2) +
         (srt ? "," : ".") + padded(total % units, srt ? 3 : 2);
}

// "00:00:01,000 --> 00:00:02,500" (anything after the end is dropped).
std::optional<TimeRange> srt_timing(std::string_view line) {
  const std::size_t arrow = line.find("-->");
  if (arrow == std::string_view::npos) return std::nullopt;
  std::string_view end = trimmed(line.substr(arrow + 3));
  end = end.substr(0, std::min(end.find(' '), end.size()));
  const auto from = read_clock(line.substr(0, arrow)), to = read_clock(end);
  if (!from || !to) return std::nullopt;
  return TimeRange{*from, *to};
}

// A timing line opens a cue and the lines after it are collected there; lines before the first
// timing line are dropped. cue_lines[i] belongs to s.events[i]. The text is joined only at the
// end, because a cue's last line may turn out to be the next cue's number.
SubtitleText read_srt(std::string_view file) {
  SubtitleText s{SubtitleFormat::Srt, "", {}};
  std::vector<std::vector<std::string_view>> cue_lines;
  for (std::string_view line : lines_of(file)) {
    // With "Hi", "", "2" collected, the "2" is taken off again. With "Hi", "2" it stays, since no
    // blank line stands before it and it is the cue's own text.
    if (const auto when = srt_timing(line)) {
      // The number before a cue ends the cue before it (after its blank line).
      if (!cue_lines.empty() && cue_lines.back().size() >= 2 && all_digits(trimmed(cue_lines.back().back())) &&
          trimmed(cue_lines.back().end()[-2]).empty())
        cue_lines.back().pop_back();
      s.events.push_back({*when, "", ""});
      cue_lines.emplace_back();
    } else if (!cue_lines.empty()) {
      cue_lines.back().push_back(line);
    }
  }
  for (std::size_t i = 0; i < s.events.size(); ++i) {
    std::vector<std::string_view>& lines = cue_lines[i];
    while (!lines.empty() && trimmed(lines.back()).empty()) lines.pop_back();
    std::string& text = s.events[i].text;
    for (std::string_view l : lines) {
      // Blank lines inside a cue survive as empty lines, but one at its start adds nothing, as
      // text is still empty then.
      if (!text.empty()) text += '\n';
      text += l;
    }
  }
  return s;
}

// "Dialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,Hello".
std::optional<SubtitleEvent> ass_event(std::string_view line) {
  if (!line.starts_with("Dialogue:")) return std::nullopt;
  // With a single comma b is npos, b + 1 wraps to 0 and c finds the first comma again. The end
  // clock is then the text before it, which starts with "Dialogue:" and fails in read_clock, so
  // the line is still no event.
  const std::size_t a = line.find(','), b = line.find(',', a + 1), c = line.find(',', b + 1);
  if (c == std::string_view::npos) return std::nullopt;
  const auto from = read_clock(line.substr(a + 1, b - a - 1)), to = read_clock(line.substr(b + 1, c - b - 1));
  if (!from || !to) return std::nullopt;
  // Commas after the third belong to the text, so spoken lines may contain them.
  return SubtitleEvent{{*from, *to}, std::string(line.substr(0, a)), std::string(line.substr(c + 1))};
}

SubtitleText read_ass(std::string_view file) {
  SubtitleText s{SubtitleFormat::Ass, "", {}};
  for (std::string_view line : lines_of(file)) {
    // A "Dialogue:" line whose clocks cannot be read goes to the header as well, so its text is
    // not lost.
    if (const auto event = ass_event(line)) s.events.push_back(*event);
    else s.header += std::string(line) + "\n";
  }
  return s;
}

}  // namespace

SubtitleText read_subtitle_text(std::string_view file, SubtitleFormat format) {
  return format == SubtitleFormat::Ass ? read_ass(file) : read_srt(file);
}

std::string subtitle_file_text(const SubtitleText& subtitles) {
  std::string text = subtitles.header;
  int number = 0;
  for (const SubtitleEvent& e : subtitles.events) {
    if (subtitles.format == SubtitleFormat::Ass) {
      text += e.lead + "," + clock_text(e.when.start, 100) + "," + clock_text(e.when.end, 100) + "," + e.text + "\n";
    } else {
      // Numbers count the cues written here, so cues dropped by cut_subtitles leave no gap.
      text += std::to_string(++number) + "\n" + clock_text(e.when.start, 1000) + " --> " +
              clock_text(e.when.end, 1000) + "\n" + e.text + "\n\n";
    }
  }
  return text;
}

SubtitleText cut_subtitles(const SubtitleText& subtitles, std::span<const TimeRange> keep) {
  // The header is copied whole even when no event is left, so an ASS file keeps its styles.
  SubtitleText cut{subtitles.format, subtitles.header, {}};
  for (const SubtitleEvent& e : subtitles.events)
    if (const auto shown = source_to_output(e.when, keep)) cut.events.push_back({*shown, e.lead, e.text});
  return cut;
}

}  // namespace vidprune
