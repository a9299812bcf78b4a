#include "desktop_app/app/drop_payload.h"

#include <cstddef>

#include "media_tools/text/text.h"

namespace vidprune {
namespace {

bool is_list_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads up to max_digits hex digits at text[i] while the value stays within
// `limit`; the number of digits read (0 when none).
std::size_t read_hex(std::string_view text, std::size_t i, std::size_t max_digits, char32_t limit,
                     char32_t& value) {
  std::size_t n = 0;
  value = 0;
  while (n < max_digits && i + n < text.size()) {
    const int d = hex_value(text[i + n]);
    if (d < 0 || value * 16 + static_cast<char32_t>(d) > limit) break;
    value = value * 16 + static_cast<char32_t>(d);
    ++n;
  }
  return n;
}

// The backslash sequence at text[i] (a backslash) appended to `out`, as Tcl
// replaces it; the index after the sequence.
std::size_t take_backslash(std::string_view text, std::size_t i, std::string& out) {
  if (i + 1 >= text.size()) {  // a backslash at the very end stands for itself
    out += '\\';
    return i + 1;
  }
  const char c = text[i + 1];
  std::size_t next = i + 2;
  char32_t value = 0;
  switch (c) {
    case 'a': out += '\a'; break;
    case 'b': out += '\b'; break;
    case 'f': out += '\f'; break;
    case 'n': out += '\n'; break;
    case 'r': out += '\r'; break;
    case 't': out += '\t'; break;
    case 'v': out += '\v'; break;
    case '\n':  // backslash, line break and the blanks and tabs after it: one blank
      while (next < text.size() && (text[next] == ' ' || text[next] == '\t')) ++next;
      out += ' ';
      break;
    case 'x':
    case 'u':
    case 'U': {
      const std::size_t digits = c == 'x' ? 2 : c == 'u' ? 4 : 8;
      const std::size_t n = read_hex(text, next, digits, c == 'x' ? 0xFF : 0x10FFFF, value);
      if (n == 0) {
        out += c;  // no digits: just the letter
      } else {
        out += u32_to_utf8(std::u32string(1, value));
        next += n;
      }
      break;
    }
    default:
      if (c >= '0' && c <= '7') {  // one to three octal digits, the low eight bits kept
        std::size_t j = i + 1;
        while (j < text.size() && j < i + 4 && text[j] >= '0' && text[j] <= '7')
          value = value * 8 + static_cast<char32_t>(text[j++] - '0');
        next = j;
        out += u32_to_utf8(std::u32string(1, value & 0xFF));
      } else {
        out += c;  // any other character stands for itself (a multi-byte one
                   // continues as ordinary bytes)
      }
  }
  return next;
}

}  // namespace

std::optional<std::vector<std::string>> split_tcl_list(std::string_view text) {
  std::vector<std::string> items;
  std::size_t i = 0;
  for (;;) {
    while (i < text.size() && is_list_space(text[i])) ++i;
    if (i == text.size()) return items;
    std::string item;
    if (text[i] == '{') {
      int depth = 1;
      std::size_t j = i + 1;
      for (; j < text.size(); ++j) {
        if (text[j] == '\\' && j + 1 < text.size()) {
          ++j;  // an escaped brace does not count
        } else if (text[j] == '{') {
          ++depth;
        } else if (text[j] == '}' && --depth == 0) {
          break;
        }
      }
      if (depth != 0) return std::nullopt;  // unmatched open brace
      item.assign(text.substr(i + 1, j - i - 1));
      i = j + 1;
      if (i < text.size() && !is_list_space(text[i])) return std::nullopt;
    } else if (text[i] == '"') {
      std::size_t j = i + 1;
      while (j < text.size() && text[j] != '"') {
        if (text[j] == '\\')
          j = take_backslash(text, j, item);
        else
          item += text[j++];
      }
      if (j == text.size()) return std::nullopt;  // unmatched open quote
      i = j + 1;
      if (i < text.size() && !is_list_space(text[i])) return std::nullopt;
    } else {
      while (i < text.size() && !is_list_space(text[i])) {
        if (text[i] == '\\')
          i = take_backslash(text, i, item);
        else
          item += text[i++];
      }
    }
    items.push_back(std::move(item));
  }
}

std::vector<std::string> split_payload_loosely(std::string_view text) {
  std::vector<std::string> items;
  std::string buffer;
  bool in_braces = false;
  for (const char c : text) {
    if (c == '{') {
      in_braces = true;
      buffer.clear();
    } else if (c == '}') {
      in_braces = false;
      items.push_back(std::move(buffer));
      buffer.clear();
    } else if (c == ' ' && !in_braces) {
      if (!buffer.empty()) items.push_back(std::move(buffer));
      buffer.clear();
    } else {
      buffer += c;
    }
  }
  if (!buffer.empty()) items.push_back(std::move(buffer));
  return items;
}

}  // namespace vidprune
