#pragma once
// The one reader of what ffmpeg's log says line by line: the showinfo
// filter's lines (the time base, each frame's timestamp and size, its colour
// range), the input's "Duration:" and the progress line's "time=". Pure
// functions; every number through the one number reader (text.h).
#include <cstdint>
#include <optional>
#include <string_view>

namespace vidprune {

// Whether a line is the showinfo filter's.
bool is_showinfo_line(std::string_view line);

// One line of showinfo: "config in time_base: 1/12800" once, then for each
// frame "n: 0 pts: 512 … s:1280x720 …", its side data and
// "color_range:tv …".
struct ShowinfoLine {
  enum Kind { Other, TimeBase, Frame, ColourRange } kind = Other;
  std::int64_t tb_num = 0, tb_den = 0;  // TimeBase: both > 0
  std::int64_t pts = 0;                 // Frame, in ticks of the time base
  int width = 0, height = 0;            // Frame; 0 when the line gives no size
  bool full_range = false;              // ColourRange: "pc" (luma 0..255)
};
ShowinfoLine read_showinfo_line(std::string_view line);

// "H:M:S[.f]" at the start of the text in seconds ("00:01:02.500000000",
// as ffmpeg writes clock times in its log and in Matroska's DURATION tags).
std::optional<double> read_clock_time(std::string_view text);

// The input's duration of a line "  Duration: 00:01:02.50, start: …" in
// seconds; none for any other line and for "Duration: N/A".
std::optional<double> read_duration_line(std::string_view line);

// The first "time=H:M:S[.f]" of the line in seconds (a progress line);
// none without one ("time=N/A", a negative time).
std::optional<double> _parse_time_from_line(std::string_view line);

}  // namespace vidprune
