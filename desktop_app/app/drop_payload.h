#pragma once
// The text that a file drop delivers: the dropped paths as a Tcl list, such
// as {C:/My Videos/a.mp4} C:/b.mp4. Qt-free.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vidprune {

// The items of a Tcl list by the rules of Tcl's own list parser: items are
// separated by white space; braces group an item literally (nested braces
// stay inside it); double quotes group an item in which backslash sequences
// are replaced, as they are in a bare item. No value when the text is not a
// well-formed list (an unmatched brace or quote, a closing brace or quote
// followed directly by another character).
std::optional<std::vector<std::string>> split_tcl_list(std::string_view text);

// The forgiving splitter for a payload that is not a well-formed list: only
// the plain blank separates items; "{" starts an item afresh, "}" ends one
// (even an empty one); nothing nests and nothing else is special.
std::vector<std::string> split_payload_loosely(std::string_view text);

}  // namespace vidprune
