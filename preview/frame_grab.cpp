#include "preview/frame_grab.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "media_tools/process/process.h"
#include "media_tools/text/text.h"
#include "media_tools/ffmpeg/tool_path.h"

namespace vidprune {

Image grab_frame_png(const std::string& path, double t, int width_limit, const CancelToken* cancel) {
  if (t < 0) t = 0.0;
  // ffmpeg scales the frame down before encoding it, never up; -2 keeps the
  // aspect ratio with an even height.
  const std::string scale = "scale='min(" + std::to_string(width_limit) + ",iw)':-2";
  const CmdResult r = run_cmd({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin",
                               "-ss", format_fixed(t, 3), "-i", tool_file_arg(path), "-an", "-sn",
                               "-frames:v", "1", "-vf", scale, "-f", "image2pipe",
                               "-vcodec", "mjpeg", "-q:v", "4", "-"},
                              cancel);
  if (r.exit_code != 0 || r.out.empty()) throw std::runtime_error(utf8_drop_invalid(r.err));
  Image im = decode_jpeg(r.out);
  // A safety net: the scale filter already keeps the frame within the limit.
  if (im.width > width_limit) {
    const double ratio = static_cast<double>(width_limit) / im.width;
    im = resample_lanczos(im, static_cast<int>(im.width * ratio), static_cast<int>(im.height * ratio));
  }
  return im;
}

}  // namespace vidprune
