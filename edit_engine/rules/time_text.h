#pragma once
// Time text: how the user types an instant and how the program shows one
// ("12.5", "01:30", "1:02:03.5"; shown as mm:ss.fff or hh:mm:ss.fff).
// Stateless; safe from any thread.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vidprune {

// A time text that cannot be read; what() is the message for the user.
struct TimeFormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Full-width colon and comma made plain, Unicode white space trimmed from
// both ends (white space inside stays).
std::string _sanitize_time_text(std::string_view text);

// Seconds from time text: one number, "m:s" or "h:m:s", each field a decimal
// number with optional sign, fraction and exponent, in any range. An empty
// text is 0. Throws TimeFormatError for any other text and for a value that a
// double cannot hold.
double parse_time_to_sec(std::string_view text);

// mm:ss.fff below one hour, hh:mm:ss.fff from one hour on (hours unbounded);
// values not above 0, NaN included, show as 00:00.000. The seconds field is
// rounded after hours and minutes are taken, so 59.9996 shows as 00:60.000.
// Expects a finite value.
std::string format_time(double seconds);

// The frame at that instant: seconds * fps rounded half to even; negative and
// NaN give 0, values beyond the int64 range the largest index.
std::int64_t sec_to_frame_idx(double seconds, double fps);

}  // namespace vidprune
