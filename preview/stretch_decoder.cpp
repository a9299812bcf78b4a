#include "preview/stretch_decoder.h"

#include <algorithm>
#include <utility>

#include "media_tools/ffmpeg/log_lines.h"
#include "media_tools/ffmpeg/tool_path.h"
#include "media_tools/text/text.h"

namespace vidprune {
namespace {

// a * b / c rounded to the nearest integer, halves away from zero, as
// ffmpeg's av_rescale rounds by default (c > 0).
std::int64_t rescale_near(std::int64_t a, std::int64_t b, std::int64_t c) {
  // The product of two 64-bit values cannot overflow 128 bits. Negative values are rounded by
  // magnitude: -5 * 1 / 2 gives -((5 + 1) / 2) = -3.
  const __int128 p = static_cast<__int128>(a) * b;
  const __int128 half = c / 2;
  return static_cast<std::int64_t>(p >= 0 ? (p + half) / c : -((-p + half) / c));
}

}  // namespace

std::int64_t grab_tick(double t, TimeBase tb) {
  std::string text = format_fixed(t > 0 ? t : 0.0, 3);
  text.erase(text.find('.'), 1);
  const std::int64_t ms = parse_int(text).value_or(0);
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

void decode_stretch(const StretchRequest& request, const std::function<void(const std::shared_ptr<Process>&)>& started,
                    const std::function<bool(DecodedPicture)>& deliver) {
  const std::shared_ptr<Process> process = _popen_hidden(stretch_command(request));
  started(process);
  const std::size_t frame_bytes = static_cast<std::size_t>(request.size.width) * request.size.height * 3;
  TimeBase tb;
  // ffmpeg logs a frame before it writes its picture, so reading the log up
  // to a frame line and then exactly one picture never waits on a pipe the
  // other side cannot fill.
  while (const auto line = process->read_line(StdStream::Err)) {
    const ShowinfoLine e = read_showinfo_line(*line);
    if (e.kind == ShowinfoLine::TimeBase) tb = {e.tb_num, e.tb_den};
    if (e.kind != ShowinfoLine::Frame || tb.den == 0) continue;
    std::string bytes = process->read_bytes(StdStream::Out, frame_bytes);
    if (bytes.size() != frame_bytes) break;
    DecodedPicture frame{e.pts, tb, Image{request.size.width, request.size.height, {bytes.begin(), bytes.end()}}};
    if (!deliver(std::move(frame))) break;
  }
  process->stop(END_GRACE);  // ended already, or blocked on a pipe nobody reads any more
  process->wait();
}

Size grab_size(Size source, Size box) {
  const int w = std::min(box.width, source.width);
  // Rounding half the height and then doubling it keeps it even: 1920x800 at width 320 gives
  // 66.67, then 67, then 134.
  const int h = static_cast<int>(std::max<std::int64_t>(2, rescale_near(w, source.height, 2LL * source.width) * 2));
  return fit_inside(w, h, box.width, box.height);
}

}  // namespace vidprune
