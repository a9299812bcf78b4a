/*
 * Fits a progress bar and its label into one terminal line. progress_line measures the label in
 * terminal columns, gives the bar what the label leaves, within limits, and then cuts the label to
 * what the bar leaves. Measuring and cutting work on whole characters, so the UTF-8 label is
 * converted to UTF-32 and back.
 */
#include "cli/progress_line.h"

#include <algorithm>

#include "media_tools/text/text.h"

namespace vidprune {
namespace {

constexpr int FULL_BAR = 30;
constexpr int MIN_BAR = 10;
constexpr int FRAME = 3;  // "[", "] "

// Columns a terminal gives the character: two for the East Asian wide and
// fullwidth blocks, one otherwise.
int columns_of(char32_t c) {
  const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
                    (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
                    (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
                    (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                    (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                    (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
                    (c >= 0x20000 && c <= 0x3FFFD);
  return wide ? 2 : 1;
}

int columns_of(const std::u32string& text) {
  int n = 0;
  for (const char32_t c : text) n += columns_of(c);
  return n;
}

// The longest start of the text that takes at most `room` columns.
std::u32string cut_to(const std::u32string& text, int room) {
  std::u32string out;
  for (const char32_t c : text) {
    room -= columns_of(c);
    if (room < 0) break;
    out += c;
  }
  return out;
}

}  // namespace

std::string progress_line(double fraction, const std::string& label, int columns) {
  const int room = columns - 1;
  if (room < FRAME + 1) return "";
  const std::u32string text = utf8_to_u32(label);
  // At 80 columns room is 79: a 20-column label gives 56, capped to 30; a 60-column one gives 16;
  // a 100-column one gives -24, raised to 10, and is cut to 66. At 8 columns the lower limit drops
  // to 4.
  const int bar = std::clamp(room - FRAME - columns_of(text), std::min(MIN_BAR, room - FRAME), FULL_BAR);
  const double done = fraction > 0 ? std::min(fraction, 1.0) : 0.0;  // NaN too
  const int filled = static_cast<int>(done * bar);
  std::string line = "[";
  line.append(filled, '#').append(bar - filled, '-').append("] ");
  return line + u32_to_utf8(cut_to(text, room - FRAME - bar));
}

}  // namespace vidprune
