/*
 * Builds the open dialog's filter text and tests paths against the same two extension lists, so a
 * type added to either list is both offered and accepted.
 */
#include "desktop_app/app/video_files.h"

#include <algorithm>
#include <array>

#include "edit_engine/output/output_paths.h"

namespace vidprune {
namespace {

// The rarer containers with moving pictures that FFmpeg reads.
constexpr std::array<std::string_view, 22> OTHER = {".asf", ".divx", ".dv",   ".f4v",  ".m2v", ".mod", ".mpe", ".mxf",
                                                    ".nut", ".ogv",  ".ogm",  ".ogg",  ".qt",  ".rm",  ".rmvb", ".tod",
                                                    ".trp", ".vob",  ".y4m",  ".h264", ".hevc", ".ivf"};

template <std::size_t N>
std::string patterns(const std::array<std::string_view, N>& exts) {
  std::string out;
  // The blank goes before every pattern but the first: ".asf", ".divx" become "*.asf *.divx".
  for (std::string_view ext : exts) out += (out.empty() ? "*" : " *") + std::string(ext);
  return out;
}

template <std::size_t N>
bool holds(const std::array<std::string_view, N>& exts, const std::string& ext) {
  // An exact comparison with lower-case entries, so ext must arrive lower case, dot included.
  return std::find(exts.begin(), exts.end(), ext) != exts.end();
}

}  // namespace

std::string open_video_filter() {
  // Qt splits the choices at ";;" and reads the patterns inside each one's parentheses.
  return "视频文件 (" + patterns(VIDEO_EXTS) + ");;其他视频格式 (" + patterns(OTHER) + ");;所有文件 (*)";
}

bool is_video_path(std::string_view path) {
  const std::string ext = ext_of(path);
  return holds(VIDEO_EXTS, ext) || holds(OTHER, ext);
}

}  // namespace vidprune
