#pragma once
// Where an edited file goes and what it is called.
#include <array>
#include <string>
#include <string_view>

namespace vidprune {

// The video extensions that loading accepts, lower case.
inline constexpr std::array<std::string_view, 8> VIDEO_EXTS = {
    ".mp4", ".mov", ".mkv", ".avi", ".m4v", ".wmv", ".flv", ".webm"};

// The extension of the last path component, from its last dot on, lower-cased;
// empty when no character other than a dot stands before that dot.
std::string ext_of(std::string_view path);

// The last path component without its extension, case kept.
std::string stem_of(std::string_view path);

// out_root joined with stem + suffix + extension; creates out_root with its
// parents first (throws std::runtime_error in our own words when it cannot).
std::string map_output_path(std::string_view src_path, std::string_view out_root,
                            std::string_view suffix);

}  // namespace vidprune
