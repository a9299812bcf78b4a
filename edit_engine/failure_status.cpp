#include "edit_engine/failure_status.h"

#include <algorithm>
#include <array>
#include <vector>

#include "media_tools/text/text.h"

namespace vidprune {
namespace {

// ffmpeg's account of its input and output, and words that only say that
// something failed, not why.
constexpr std::array<std::string_view, 13> NOISE = {
    "duration:", "stream #", "input #", "output #", "metadata:", "past duration", "conversion failed",
    "error initializing complex filters", "invalid argument", "to ignore this", "exiting normally",
    "error opening output files", "press [q]"};

// A metadata line, "encoder         : Lavf59.27.100": a key padded with
// blanks up to its colon.
bool is_metadata(std::string_view lower) {
  const std::size_t colon = lower.find(':');
  if (colon == std::string_view::npos || colon == 0 || lower[colon - 1] != ' ') return false;
  return std::all_of(lower.begin(), lower.begin() + colon, [](char c) { return (c >= 'a' && c <= 'z') || c == '_' || c == ' '; });
}

// Words of a line that names the cause; the last is our own account of a
// tool that a signal or a crash ended, whose log then says nothing of why.
constexpr std::array<std::string_view, 15> CAUSES = {
    "no such", "permission denied", "no space left", "unknown encoder", "unknown decoder", "not found",
    "matches no streams", "invalid data", "not supported", "does not", "unable", "could not", "cannot",
    "too large", "异常退出"};

// "[AVFilterGraph @ 0x55d9…] No such filter" without its tag.
std::string without_tag(const std::string& line) {
  if (line.starts_with('[')) {
    const std::size_t close = line.find("] ");
    if (close != std::string::npos && line.find(" @ ") < close) return trim_unicode_space(line.substr(close + 2));
  }
  return line;
}

bool has_any(const std::string& lower, auto words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return lower.find(w) != std::string::npos; });
}

}  // namespace

std::string failure_reason(std::string_view message) {
  std::vector<std::string> telling;
  std::string first;
  for (const std::string& raw : split_unicode_lines(std::string(message))) {
    const std::string line = without_tag(trim_unicode_space(raw));
    if (line.empty()) continue;
    if (first.empty()) first = line;
    const std::string lower = utf8_lower(line);
    if (is_metadata(lower) ||
        std::any_of(NOISE.begin(), NOISE.end(), [&](std::string_view n) { return lower.starts_with(n); }))
      continue;
    if (has_any(lower, CAUSES)) return line;
    telling.push_back(line);
  }
  if (!telling.empty()) return telling.front();
  return first;
}

std::string failure_status(std::string_view message, std::size_t max_chars) {
  return utf8_prefix(STATUS_FAILED_PREFIX + failure_reason(message), max_chars);
}

}  // namespace vidprune
