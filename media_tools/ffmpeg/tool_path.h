#pragma once
// File paths handed to ffmpeg, ffprobe and ffplay as arguments.
#include <string>

namespace vidprune {

// The path in a form the FFmpeg programs take as a plain file. They read an
// argument that begins with "-" as an option (and "-" alone as a standard
// stream), and one that begins with a protocol name and ":" ("file:",
// "concat:", "rec12:") or with "subfile," as a URL. Such a relative path gets
// "./" (".\" on Windows) in front; every other path comes back unchanged.
// A drive letter ("C:\x.mp4", "C:x.mp4") is a plain file on Windows.
std::string tool_file_arg(const std::string& path);

}  // namespace vidprune
