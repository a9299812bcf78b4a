#include "edit_engine/detect/decode_log.h"

#include <charconv>
#include <utility>

#include "media_tools/ffmpeg/probe.h"

namespace vidprune {
namespace {

// The number that begins `rest` after any blanks; `rest` then follows it.
template <typename T>
std::optional<T> leading_number(std::string_view& rest) {
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  T v{};
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), v);
  if (ec != std::errc()) return std::nullopt;
  rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
  return v;
}

// The text after the first `key` of the line; none without one.
std::optional<std::string_view> after(std::string_view line, std::string_view key) {
  const std::size_t at = line.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  return line.substr(at + key.size());
}

// Two numbers around a separator: "1/12800", "160x90".
template <typename T>
bool read_pair(std::string_view rest, char separator, T& a, T& b) {
  const auto first = leading_number<T>(rest);
  if (!first || rest.empty() || rest.front() != separator) return false;
  rest.remove_prefix(1);
  const auto second = leading_number<T>(rest);
  if (!second) return false;
  a = *first, b = *second;
  return true;
}

// "HH:MM:SS.cc" in seconds.
std::optional<double> clock_time(std::string_view rest) {
  const auto h = leading_number<int>(rest);
  if (!h || !rest.starts_with(':')) return std::nullopt;
  rest.remove_prefix(1);
  const auto m = leading_number<int>(rest);
  if (!m || !rest.starts_with(':')) return std::nullopt;
  rest.remove_prefix(1);
  const auto s = leading_number<double>(rest);
  if (!s) return std::nullopt;
  return *h * 3600.0 + *m * 60.0 + *s;
}

}  // namespace

bool DecodeLog::is_frame_info(std::string_view line) { return line.find("Parsed_showinfo") != std::string_view::npos; }

std::optional<LoggedFrame> DecodeLog::read(std::string_view line) {
  if (!is_frame_info(line)) {
    if (const auto input = after(line, "Input #0, ")) {
      input_is_image_ = is_image_format(input->substr(0, input->find(", from '")));
    } else if (const auto d = after(line, "  Duration: ")) {
      duration_ = clock_time(*d).value_or(0.0);
    } else if (line.starts_with("Stream map '0:V:0' matches no streams")) {
      no_moving_picture_ = true;
    }
    return std::nullopt;
  }
  if (const auto tb = after(line, "config in time_base:")) {
    std::int64_t num = 0, den = 0;
    if (read_pair(*tb, '/', num, den) && num > 0 && den > 0) tb_num_ = num, tb_den_ = den;
    return std::nullopt;
  }
  if (const auto range = after(line, "] color_range:")) {
    std::optional<LoggedFrame> frame = std::exchange(pending_, std::nullopt);
    // "pc" is full range; "tv", and "unknown" as any scaler takes it, video range.
    if (frame) frame->full_range = range->starts_with("pc");
    return frame;
  }
  if (tb_den_ == 0 || !after(line, "] n:")) return std::nullopt;
  auto pts_text = after(line, " pts:");
  const auto size_text = after(line, " s:");
  if (!pts_text || !size_text) return std::nullopt;
  const auto pts = leading_number<std::int64_t>(*pts_text);
  LoggedFrame frame;
  if (!pts || !read_pair(*size_text, 'x', frame.width, frame.height) || frame.width <= 0 || frame.height <= 0)
    return std::nullopt;
  frame.pts = static_cast<double>(*pts) * static_cast<double>(tb_num_) / static_cast<double>(tb_den_);
  pending_ = frame;
  return std::nullopt;
}

}  // namespace vidprune
