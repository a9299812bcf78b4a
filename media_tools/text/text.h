#pragma once
// UTF-8 text helpers shared by the tool layer and the edit engine. Text is
// UTF-8 in std::string throughout; these are the few Unicode rules we need.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vidprune {

// Decodes UTF-8, dropping every byte sequence that is not valid UTF-8.
std::string utf8_drop_invalid(std::string_view bytes);

// Code points of valid UTF-8 text (invalid bytes are dropped first).
std::u32string utf8_to_u32(std::string_view text);
std::string u32_to_utf8(std::u32string_view text);

// Unicode white space: blank, tab, the line-break and separator controls
// (U+000A..U+000D, U+001C..U+001F, U+0085), U+00A0, U+3000 and the other
// space separators.
bool is_unicode_space(char32_t c);
std::string trim_unicode_space(std::string_view text);

// Splits at every line break: LF, CR, CRLF, VT, FF, U+001C..U+001E, U+0085,
// U+2028, U+2029. The breaks are not kept; text after the last break forms a
// last line only when it is not empty.
std::vector<std::string> split_unicode_lines(std::string_view text);

// Unicode lower case.
std::string utf8_lower(std::string_view text);

// The first n code points of the text.
std::string utf8_prefix(std::string_view text, std::size_t n);

// v in fixed-point with exactly `decimals` digits, correctly rounded from the
// stored value, independent of the locale ("%.3f").
std::string format_fixed(double v, int decimals);

// The shortest text that reads back as the same double, always with a
// decimal point in plain form (25.0, 29.97002997002997); an exponent outside
// 1e-4 <= |v| < 1e16 (1e-05, 1e+16).
std::string format_shortest(double v);

// The number that all of s spells in plain C notation ("12.5", "-3",
// "1e-06"), read alike in every locale; none when s is anything else. The
// reading side of format_fixed and format_shortest.
std::optional<double> parse_double(std::string_view s);
std::optional<std::int64_t> parse_int(std::string_view s);
// The value of a ratio of whole numbers such as a time base ("1/48000"); 0
// when it is not one or its denominator is not positive.
double ratio_value(std::string_view s);

// The number that begins `rest`, read as parse_double and parse_int read
// one, and `rest` moved past it; none (and `rest` as it was) when no number
// begins there. The one number reader of the program's tool output.
std::optional<double> take_double(std::string_view& rest);
std::optional<std::int64_t> take_int(std::string_view& rest);

}  // namespace vidprune
