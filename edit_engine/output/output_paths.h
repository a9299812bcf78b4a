#pragma once
// Where an edited file goes and what it is called. Paths are UTF-8 text in
// the platform's form: on Windows both "\" and "/" separate components,
// elsewhere only "/".
#include <string>
#include <string_view>

#include "media_tools/text/utf8_path.h"

namespace vidprune {

// The name suffixes of the segment job's and the frame job's outputs.
inline constexpr std::string_view SEGMENT_SUFFIX = "_删时间段";
inline constexpr std::string_view FRAME_SUFFIX = "_删单帧";

// The extension of the last path component, from its last dot on, lower-cased
// (Unicode lower case); empty when no character other than a dot stands before
// that dot ("name." gives "."; ".hidden" and "..mp4" give "").
std::string ext_of(std::string_view path);

// The last path component without its extension, case kept.
std::string stem_of(std::string_view path);

// The last path component.
std::string file_name_of(std::string_view path);

// The path without its last component and the separators before it; the
// root folder stays itself; empty when the path names no folder.
std::string folder_of(std::string_view path);

// Creates the folder with its parents, named exactly as given; an existing
// folder is no error. Throws std::runtime_error in our own words (with the
// system's reason) when it cannot, or when the name is empty.
void create_output_folder(std::string_view out_root);

// out_root joined with stem + suffix + lower-cased extension of src_path
// (without blanks after it), by
// the platform's preferred separator unless out_root already ends with one;
// out_root must not be empty. Creates nothing.
std::string output_path_for(std::string_view src_path, std::string_view out_root,
                            std::string_view suffix);

// output_path_for, after creating out_root with its parents first; throws std::runtime_error in our
// own words (with the system's reason) when it cannot, or when out_root is
// empty.
std::string map_output_path(std::string_view src_path, std::string_view out_root,
                            std::string_view suffix);

}  // namespace vidprune
