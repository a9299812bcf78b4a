#include "edit_engine/jobs/video_encoding.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "edit_engine/output/output_paths.h"
#include "media_tools/process/processors.h"

namespace vidprune {
namespace {

// The source formats beyond 8-bit 4:2:0 that each encoder writes as they are.
bool carries(const std::string& encoder, const std::string& pix_fmt) {
  static constexpr std::array<std::string_view, 5> x26x = {"yuv420p10le", "yuv422p", "yuv422p10le", "yuv444p",
                                                           "yuv444p10le"};
  static constexpr std::array<std::string_view, 3> x265_more = {"yuv420p12le", "yuv422p12le", "yuv444p12le"};
  const auto in = [&](const auto& list) { return std::find(list.begin(), list.end(), pix_fmt) != list.end(); };
  if (encoder == "libx264" || encoder == "libvpx-vp9") return in(x26x);
  if (encoder == "libx265") return in(x26x) || in(x265_more);
  // Other encoders keep the pixel format chosen for them, and video_encoding notes the loss.
  return false;
}

}  // namespace

// Any other value, an empty one included, counts as not interlaced.
bool is_interlaced(const std::string& field_order) {
  return field_order == "tt" || field_order == "bb" || field_order == "tb" || field_order == "bt";
}

std::string x264_field_order(const std::string& field_order) {
  return field_order == "tt" || field_order == "tb" ? "tff=1" : "bff=1";
}

VideoEncoding video_encoding(const SourceFacts& src, const std::string& out_path) {
  EncoderChoice choice = src.encoder;
  std::vector<std::string> more;
  VideoEncoding e;
  const bool avi = ext_of(out_path) == ".avi";
  if (avi && src.picture.codec == "mjpeg") {
    // Motion JPEG came in: every frame a picture of its own, as AVI holds it.
    choice = {"mjpeg", src.pix_fmt.starts_with("yuvj4") ? src.pix_fmt : "yuvj420p"};
    more = {"-q:v", "2"};
  } else if (carries(choice.encoder, src.pix_fmt)) {
    choice.pix_fmt = src.pix_fmt;
  } else if (src.pix_fmt.find("10") != std::string::npos || src.pix_fmt.find("12") != std::string::npos ||
             src.pix_fmt.starts_with("yuv422") || src.pix_fmt.starts_with("yuv444")) {
    e.notes.push_back("画面格式 " + src.pix_fmt + " 按 " + choice.pix_fmt + " 编码");
  }
  if (choice.encoder == "libx264") {
    if (avi) more.insert(more.end(), {"-bf", "0"});  // AVI times frames in the order they are stored
    if (is_interlaced(src.field_order))
      more.insert(more.end(), {"-flags", "+ildct+ilme", "-x264-params", x264_field_order(src.field_order)});
  } else if (is_interlaced(src.field_order) && choice.encoder != "mjpeg") {
    e.notes.push_back("隔行扫描的画面按逐行编码");
  }
  // libx265 sizes its thread pools by the machine's processors, not by
  // the ones this program was given.
  if (choice.encoder == "libx265")
    more.insert(more.end(), {"-x265-params", "pools=" + std::to_string(allowed_processors())});
  if (choice.encoder == "libaom-av1") more.insert(more.end(), {"-usage", "realtime", "-cpu-used", "8", "-row-mt", "1"});
  e.args = {"-c:v", choice.encoder, "-pix_fmt", choice.pix_fmt};
  e.args.insert(e.args.end(), more.begin(), more.end());
  return e;
}

}  // namespace vidprune
