/*
 * Takes paths apart as text and composes an output file's path from the source's name, a folder
 * and a suffix. Only create_output_folder touches the disk; map_output_path calls it first, so a
 * folder that cannot be made throws before any path is returned. stem_of and ext_of split at the
 * same point, found by extension_start.
 */
#include "edit_engine/output/output_paths.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "media_tools/process/platform.h"
#include "media_tools/text/text.h"

namespace vidprune {
namespace {

constexpr std::string_view SEPARATORS = PATH_SEPARATORS;

std::string_view last_component(std::string_view path) {
  const std::size_t cut = path.find_last_of(SEPARATORS);
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// Where the extension of a path component begins; npos when it has none.
std::size_t extension_start(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return dot;
  // A name with nothing but dots before its last dot has no extension: ".hidden" is all stem.
  if (name.substr(0, dot).find_first_not_of('.') == std::string_view::npos)
    return std::string_view::npos;
  return dot;
}

}  // namespace

void create_output_folder(std::string_view out_root) {
  std::error_code ec;
  // An empty root is refused here, which output_path_for relies on.
  if (out_root.empty())
    ec = std::make_error_code(std::errc::invalid_argument);
  else
    std::filesystem::create_directories(native_path(out_root), ec);
  if (ec)
    throw std::runtime_error("无法创建输出目录“" + std::string(out_root) + "”：" + ec.message());
}

std::string ext_of(std::string_view path) {
  const std::string_view name = last_component(path);
  const std::size_t dot = extension_start(name);
  // Lower case lets callers compare with ".mkv" or ".webm" directly; it also means that "Clip.MP4"
  // is written out as ".mp4".
  return dot == std::string_view::npos ? std::string() : utf8_lower(name.substr(dot));
}

std::string stem_of(std::string_view path) {
  const std::string_view name = last_component(path);
  // Without an extension the start is npos, and substr then returns the whole name.
  return std::string(name.substr(0, extension_start(name)));
}

std::string file_name_of(std::string_view path) { return std::string(last_component(path)); }

std::string folder_of(std::string_view path) {
  const std::size_t cut = path.find_last_of(SEPARATORS);
  if (cut == std::string_view::npos) return {};
  std::string_view head = path.substr(0, cut + 1);
  // Repeated separators go together: "/a//b" gives "/a".
  const std::size_t last = head.find_last_not_of(SEPARATORS);
  if (last == std::string_view::npos) return std::string(head);  // the root folder
  // A drive's root ("C:\") keeps its separator; other folders lose theirs.
  const bool drive_root = WIN && head[last] == ':' && last == 1;
  return std::string(head.substr(0, last + 1 + (drive_root ? 1 : 0)));
}

std::string output_path_for(std::string_view src_path, std::string_view out_root,
                            std::string_view suffix) {
  // out_root must not be empty, since back() is read next. "/in/Clip.MP4" with root "/out/" and
  // suffix "_cut" gives "/out/Clip_cut.mp4".
  std::string out(out_root);
  if (SEPARATORS.find(out.back()) == std::string_view::npos) out += SEPARATORS.front();
  // Blanks after the extension ("clip.mp4 ") would hide it from ffmpeg,
  // which picks the output's format by it.
  return out + stem_of(src_path) + std::string(suffix) + trim_unicode_space(ext_of(src_path));
}

std::string map_output_path(std::string_view src_path, std::string_view out_root,
                            std::string_view suffix) {
  create_output_folder(out_root);
  return output_path_for(src_path, out_root, suffix);
}

}  // namespace vidprune
