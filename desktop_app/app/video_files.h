#pragma once
// Which files are offered and taken as videos: the open dialog's choices of
// type, and the dropped files loading takes. Whether a file really is a
// video only its probe tells; a file that is not gets a message.
#include <array>
#include <string>
#include <string_view>

namespace vidprune {

// The accepted video extensions, lower case: what cameras, phones, screen
// recorders, browsers and broadcasts write.
inline constexpr std::array<std::string_view, 15> VIDEO_EXTS = {
    ".mp4", ".mov", ".mkv", ".avi", ".m4v", ".wmv", ".flv", ".webm",
    ".ts",  ".mts", ".m2ts", ".mpg", ".mpeg", ".3gp", ".3g2"};

// The open dialog's filter: the common video types first, then every other
// container FFmpeg reads, then "所有文件".
std::string open_video_filter();

// By its extension (any case), one of the accepted ones or of the rarer
// containers the dialog offers after them.
bool is_video_path(std::string_view path);

}  // namespace vidprune
