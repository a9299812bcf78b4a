#include "edit_engine/rules/time_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "media_tools/text/text.h"

namespace vidprune {
namespace {

// A decimal number text split into its digit runs: [sign] integer [. fraction]
// [e|E [sign] exponent].
struct DecimalText {
  std::string_view integer;
  std::string_view fraction;
  std::string_view exponent;
  bool negative_exponent = false;
};

std::size_t digit_run(std::string_view s, std::size_t from) {
  std::size_t i = from;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  return i - from;
}

// The parts of s when all of s is a decimal number; nothing otherwise. This is
// the whole syntax we accept: no words (inf, nan), no hex, no digit separators.
std::optional<DecimalText> split_decimal(std::string_view s) {
  DecimalText d;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t n = digit_run(s, i);
  d.integer = s.substr(i, n);
  i += n;
  if (i < s.size() && s[i] == '.') {
    n = digit_run(s, ++i);
    d.fraction = s.substr(i, n);
    i += n;
  }
  if (d.integer.empty() && d.fraction.empty()) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) d.negative_exponent = s[i++] == '-';
    n = digit_run(s, i);
    if (n == 0) return std::nullopt;
    d.exponent = s.substr(i, n);
    i += n;
  }
  if (i != s.size()) return std::nullopt;
  return d;
}

// For a non-zero number that a double cannot hold: whether it is too large
// rather than too small. The decimal place of its first significant digit,
// moved by the exponent, tells: out of range means far above or far below 0.
bool too_large(const DecimalText& d) {
  long long exponent = 0;
  for (char c : d.exponent) exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);
  if (d.negative_exponent) exponent = -exponent;
  long long place;
  if (const auto nz = d.integer.find_first_not_of('0'); nz != std::string_view::npos)
    place = static_cast<long long>(d.integer.size() - 1 - nz);
  else
    place = -static_cast<long long>(d.fraction.find_first_not_of('0') + 1);
  return place + exponent > 0;
}

TimeFormatError out_of_range(std::string_view text) {
  return TimeFormatError("“" + std::string(text) + "”超出了可表示的范围");
}

// One field (or a whole text without ":") as seconds. Independent of the C
// locale: the syntax is checked here and std::from_chars does the rounding.
double read_number(std::string_view field) {
  if (field.empty()) throw TimeFormatError("时间中有空的字段，应为数字");
  const std::optional<DecimalText> parts = split_decimal(field);
  if (!parts) throw TimeFormatError("“" + std::string(field) + "”不是有效的数字");
  // from_chars takes no leading "+".
  const std::string_view digits = field.front() == '+' ? field.substr(1) : field;
  double value = 0.0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec == std::errc::result_out_of_range) {
    if (too_large(*parts)) throw out_of_range(field);
    return 0.0;  // below the smallest double: rounds to zero
  }
  if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value))
    throw out_of_range(field);
  return value;
}

std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
  std::string out;
  for (std::size_t at; (at = s.find(from)) != std::string_view::npos; s.remove_prefix(at + from.size()))
    out.append(s.substr(0, at)).append(to);
  return out.append(s);
}

std::vector<std::string> split_fields(std::string_view text) {
  std::vector<std::string> fields;
  for (std::size_t from = 0;;) {
    const std::size_t colon = text.find(':', from);
    fields.push_back(trim_unicode_space(text.substr(from, colon - from)));
    if (colon == std::string_view::npos) return fields;
    from = colon + 1;
  }
}

std::string zero_padded(std::string digits, std::size_t width) {
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

}  // namespace

std::string _sanitize_time_text(std::string_view text) {
  if (text.empty()) return {};
  return trim_unicode_space(replace_all(replace_all(text, "：", ":"), "，", ","));
}

double parse_time_to_sec(std::string_view text) {
  const std::string clean = _sanitize_time_text(text);
  if (clean.empty()) return 0.0;
  const std::vector<std::string> fields = split_fields(clean);
  if (fields.size() > 3) throw TimeFormatError("时间格式错误");
  // Left to right, so the first bad field is the one reported.
  std::vector<double> values;
  for (const std::string& field : fields) values.push_back(read_number(field));
  double seconds = values[0];
  if (values.size() == 2) seconds = values[0] * 60 + values[1];
  if (values.size() == 3) seconds = (values[0] * 3600 + values[1] * 60) + values[2];
  if (!std::isfinite(seconds)) throw out_of_range(clean);
  return seconds;
}

std::string format_time(double seconds) {
  const double v = seconds > 0 ? seconds : 0.0;  // NaN too
  const double r1 = std::fmod(v, 3600.0);
  const double hours = (v - r1) / 3600.0;
  const double r2 = std::fmod(v, 60.0);
  const double minutes = (r1 - r2) / 60.0;
  std::string text;
  if (hours > 0) text = zero_padded(format_fixed(hours, 0), 2) + ":";
  return text + zero_padded(format_fixed(minutes, 0), 2) + ":" + zero_padded(format_fixed(r2, 3), 6);
}

std::int64_t sec_to_frame_idx(double seconds, double fps) {
  const double index = std::nearbyint(seconds * fps);
  if (!(index > 0)) return 0;  // negative, zero or NaN
  if (index >= 0x1p63) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(index);
}

}  // namespace vidprune
