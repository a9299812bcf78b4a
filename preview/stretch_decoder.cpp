#include "preview/stretch_decoder.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "media_tools/ffmpeg/tool_path.h"
#include "media_tools/text/text.h"

namespace vidprune {
namespace {

// a * b / c rounded to the nearest integer, halves away from zero, as
// ffmpeg's av_rescale rounds by default (c > 0).
std::int64_t rescale_near(std::int64_t a, std::int64_t b, std::int64_t c) {
  const __int128 p = static_cast<__int128>(a) * b;
  const __int128 half = c / 2;
  return static_cast<std::int64_t>(p >= 0 ? (p + half) / c : -((-p + half) / c));
}

std::optional<std::int64_t> leading_integer(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc()) return std::nullopt;
  return v;
}

}  // namespace

std::int64_t grab_tick(double t, TimeBase tb) {
  std::string text = format_fixed(t > 0 ? t : 0.0, 3);
  text.erase(text.find('.'), 1);
  const std::int64_t ms = leading_integer(text).value_or(0);
  return rescale_near(ms * 1000, tb.den, tb.num * 1000000);
}

double tick_seconds(std::int64_t tick, TimeBase tb) {
  return static_cast<double>(tick) * static_cast<double>(tb.num) / static_cast<double>(tb.den);
}

std::vector<std::string> stretch_command(const StretchRequest& request) {
  std::vector<std::string> cmd = {"ffmpeg", "-hide_banner", "-nostdin", "-nostats", "-loglevel", "info",
                                  "-copyts", "-start_at_zero", "-ss", format_fixed(request.from, 3)};
  if (request.length) {
    cmd.push_back("-t");
    cmd.push_back(format_fixed(*request.length, 3));
  }
  const std::string scale = "scale=" + std::to_string(request.size.width) + ":" +
                            std::to_string(request.size.height) + ":flags=lanczos,showinfo";
  if (request.keyframes_only) cmd.insert(cmd.end(), {"-skip_frame", "nokey"});
  cmd.insert(cmd.end(), {"-i", tool_file_arg(request.path), "-an", "-sn", "-vf", scale, "-fps_mode", "passthrough", "-f",
                         "rawvideo", "-pix_fmt", "rgb24", "-"});
  return cmd;
}

LogEvent parse_log_line(std::string_view line) {
  if (line.find("[Parsed_showinfo") == std::string_view::npos) return {};
  if (const auto at = line.find("config in time_base:"); at != std::string_view::npos) {
    std::string_view rest = line.substr(at + 20);
    const auto num = leading_integer(rest);
    const auto slash = rest.find('/');
    if (!num || slash == std::string_view::npos) return {};
    const auto den = leading_integer(rest.substr(slash + 1));
    if (!den || *num <= 0 || *den <= 0) return {};
    return {LogEvent::TimeBaseLine, {*num, *den}, 0};
  }
  const auto n = line.find(" n:");
  const auto pts = line.find(" pts:");
  if (n == std::string_view::npos || pts == std::string_view::npos || pts < n) return {};
  const auto value = leading_integer(line.substr(pts + 5));
  if (!value) return {};
  return {LogEvent::FrameLine, {}, *value};
}

void decode_stretch(const StretchRequest& request, const std::function<void(const std::shared_ptr<Process>&)>& started,
                    const std::function<bool(DecodedFrame)>& deliver) {
  const std::shared_ptr<Process> process = _popen_hidden(stretch_command(request));
  started(process);
  const std::size_t frame_bytes = static_cast<std::size_t>(request.size.width) * request.size.height * 3;
  TimeBase tb;
  // ffmpeg logs a frame before it writes its picture, so reading the log up
  // to a frame line and then exactly one picture never waits on a pipe the
  // other side cannot fill.
  while (const auto line = process->read_line(StdStream::Err)) {
    const LogEvent e = parse_log_line(*line);
    if (e.kind == LogEvent::TimeBaseLine) tb = e.time_base;
    if (e.kind != LogEvent::FrameLine || tb.den == 0) continue;
    std::string bytes = process->read_bytes(StdStream::Out, frame_bytes);
    if (bytes.size() != frame_bytes) break;
    DecodedFrame frame{e.pts, tb, Image{request.size.width, request.size.height, {bytes.begin(), bytes.end()}}};
    if (!deliver(std::move(frame))) break;
  }
  process->stop(END_GRACE);  // ended already, or blocked on a pipe nobody reads any more
  process->wait();
}

Size grab_size(Size source, Size box) {
  const int w = std::min(box.width, source.width);
  const int h = static_cast<int>(std::max<std::int64_t>(2, rescale_near(w, source.height, 2LL * source.width) * 2));
  return fit_inside(w, h, box.width, box.height);
}

}  // namespace vidprune
