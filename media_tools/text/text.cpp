/*
 * Checks, converts, trims and splits UTF-8 text, and writes and reads numbers through
 * std::to_chars and std::from_chars, which ignore the locale. Trimming and line splitting decode
 * to code points with utf8_to_u32, work on those and encode the result again, so they also drop
 * invalid bytes; utf8_prefix walks the bytes directly and keeps them. All of these rely on
 * valid_sequence_length to say where a code point ends. The whole-string number parsers are the
 * prefix readers plus a check that nothing is left over.
 */
#include "media_tools/text/text.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace vidprune {
namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not valid.
std::size_t valid_sequence_length(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) return 1;
  std::size_t len;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    if (b0 == 0xE0) lo = 0xA0;  // overlong
    if (b0 == 0xED) hi = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;  // overlong
    if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    // A continuation byte in first place, 0xC0 and 0xC1 (always overlong) and 0xF5 upwards can't
    // begin a sequence.
    return 0;
  }
  // Must come before the reads below: a sequence cut off by the end of the text would otherwise be
  // read past its end.
  if (i + len > s.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < len; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return len;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool is_line_break(char32_t c) {
  return (c >= 0x0A && c <= 0x0D) || (c >= 0x1C && c <= 0x1E) || c == 0x85 || c == 0x2028 ||
         c == 0x2029;
}

}  // namespace

std::string utf8_drop_invalid(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t len = valid_sequence_length(bytes, i);
    // Only one byte is skipped, so that a valid character right after a broken sequence survives:
    // E2 82 41 loses E2, then 82, and keeps "A".
    if (len == 0) {
      ++i;
      continue;
    }
    out.append(bytes.substr(i, len));
    i += len;
  }
  return out;
}

std::u32string utf8_to_u32(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = valid_sequence_length(text, i);
    if (len == 0) {
      ++i;
      continue;
    }
    const auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(text[i + k])); };
    char32_t c;
    switch (len) {
      case 1: c = b(0); break;
      case 2: c = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F); break;
      // E2 82 AC gives 0x2000 | 0x80 | 0x2C = U+20AC. The masks strip the length and continuation
      // marks, which valid_sequence_length has already checked.
      case 3: c = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F); break;
      default:
        c = ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    }
    out += c;
    i += len;
  }
  return out;
}

std::string u32_to_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string trim_unicode_space(std::string_view text) {
  const std::u32string u = utf8_to_u32(text);
  std::size_t b = 0, e = u.size();
  while (b < e && is_unicode_space(u[b])) ++b;
  while (e > b && is_unicode_space(u[e - 1])) --e;
  return u32_to_utf8(std::u32string_view(u).substr(b, e - b));
}

std::vector<std::string> split_unicode_lines(std::string_view text) {
  const std::u32string u = utf8_to_u32(text);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < u.size(); ++i) {
    if (!is_line_break(u[i])) continue;
    lines.push_back(u32_to_utf8(std::u32string_view(u).substr(start, i - start)));
    // CRLF counts as one break: "a\r\nb" gives "a" and "b", with no empty line between them.
    if (u[i] == U'\r' && i + 1 < u.size() && u[i + 1] == U'\n') ++i;
    start = i + 1;
  }
  if (start < u.size()) lines.push_back(u32_to_utf8(std::u32string_view(u).substr(start)));
  return lines;
}

// An invalid byte counts as one code point and stays in the result. The cut never falls inside a
// valid sequence, so the result can be longer than n bytes; a text shorter than n comes back
// whole.
std::string utf8_prefix(std::string_view text, std::size_t n) {
  std::size_t i = 0, count = 0;
  while (i < text.size() && count < n) {
    const std::size_t len = valid_sequence_length(text, i);
    i += len == 0 ? 1 : len;
    ++count;
  }
  return std::string(text.substr(0, i));
}

std::string format_fixed(double v, int decimals) {
  if (!std::isfinite(v)) return std::isnan(v) ? "nan" : (v < 0 ? "-inf" : "inf");
  // 309 integer digits at most, plus sign, point and the decimals.
  std::string buf(330 + static_cast<std::size_t>(decimals), '\0');
  // The buffer holds even the largest double in fixed form, so the conversion can't run out of
  // room and r.ptr marks the end of the digits.
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
  buf.resize(static_cast<std::size_t>(r.ptr - buf.data()));
  return buf;
}

std::string format_shortest(double v) {
  if (!std::isfinite(v)) return std::isnan(v) ? "nan" : (v < 0 ? "-inf" : "inf");
  char buf[400];
  const double a = std::fabs(v);
  // Zero is named separately because it lies below 1e-4 but is still written plainly, as "0.0".
  const bool plain = a == 0.0 || (a >= 1e-4 && a < 1e16);
  const auto r = std::to_chars(buf, buf + sizeof buf, v,
                               plain ? std::chars_format::fixed : std::chars_format::scientific);
  std::string s(buf, r.ptr);
  // Shortest fixed form writes 25.0 as "25"; the suffix keeps it recognizable as a floating-point
  // number. Exponent forms such as "1e+16" are left alone.
  if (plain && s.find('.') == std::string::npos) s += ".0";
  return s;
}

namespace {

// Works on a copy and assigns `rest` only on success, so a failed read leaves the caller's view
// untouched. Leading white space is not skipped, and a value out of range for T gives none.
// "12.5x" read as a double leaves "x"; read as an integer it gives 12 and leaves ".5x".
template <class T>
std::optional<T> take_number(std::string_view& rest) {
  std::string_view s = rest;
  if (s.starts_with('+')) {  // from_chars takes no "+", and "+-1" is no number
    s.remove_prefix(1);
    if (s.starts_with('-')) return std::nullopt;
  }
  T v{};
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc()) return std::nullopt;
  rest = s.substr(static_cast<std::size_t>(end - s.data()));
  return v;
}

// `s` is this function's own copy, which take_number shortens; anything remaining, even a trailing
// blank, rejects the text.
template <class T>
std::optional<T> parse_whole(std::string_view s) {
  const std::optional<T> v = take_number<T>(s);
  if (!v || !s.empty()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<double> take_double(std::string_view& rest) { return take_number<double>(rest); }

std::optional<std::int64_t> take_int(std::string_view& rest) { return take_number<std::int64_t>(rest); }

std::optional<double> parse_double(std::string_view s) { return parse_whole<double>(s); }

std::optional<std::int64_t> parse_int(std::string_view s) { return parse_whole<std::int64_t>(s); }

double ratio_value(std::string_view s) {
  const std::size_t slash = s.find('/');
  if (slash == std::string_view::npos) return 0.0;
  const auto num = parse_int(s.substr(0, slash)), den = parse_int(s.substr(slash + 1));
  // "1/4" gives 0.25. A missing or malformed part gives 0, as in "1/2/3", where the denominator
  // text "2/3" is not a whole number, so a caller can't tell such input from a true zero ratio.
  return num && den && *den > 0 ? static_cast<double>(*num) / static_cast<double>(*den) : 0.0;
}

}  // namespace vidprune
