#pragma once
// Time text: how the user types an instant and how the program shows one
// ("12.5", "01:30", "1:02:03.5"; shown as mm:ss.fff or hh:mm:ss.fff).
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vidprune {

// A time text that cannot be read; what() is the message for the user.
struct TimeFormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Full-width colon and comma made plain, Unicode white space trimmed.
std::string _sanitize_time_text(std::string_view text);

// Seconds from time text; an empty text is 0. Throws TimeFormatError.
double parse_time_to_sec(std::string_view text);

// mm:ss.fff below one hour, hh:mm:ss.fff from one hour on; below 0 is 0.
std::string format_time(double seconds);

// The frame at that instant: seconds * fps rounded half to even, at least 0.
std::int64_t sec_to_frame_idx(double seconds, double fps);

}  // namespace vidprune
