#pragma once
// Finding a tool the way the program wants Windows to: on the search path
// only. CreateProcessW, given a bare name, would look in the program's own
// folder and the current folder first, where anybody may have put an
// ffmpeg.exe. Pure; compiled and tested on every platform.
#include <functional>
#include <optional>
#include <string>

namespace vidprune {

// The full path of the tool named `name`: ".exe" is added when the name has
// no extension, and the folders of `search_path` (separated by ";", double
// quotes around a folder dropped, empty entries skipped) are tried in order
// with `is_file`. A name that holds a folder ("C:\x\ffmpeg.exe",
// "tools\ffmpeg") is returned as it is. No value when no folder holds it.
std::optional<std::string> find_on_search_path(const std::string& name, const std::string& search_path,
                                               const std::function<bool(const std::string&)>& is_file);

}  // namespace vidprune
