#pragma once
// Widgets that take dropped files.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace vidprune {

// Dropped text (the payload form of a file list) made into paths.
using PayloadSplitter = std::vector<std::string> (*)(std::string_view payload);
using DropHandler = std::function<void(const std::vector<std::string>& paths)>;

// Makes `target` take drops: a list of files (a URI list) reaches `on_drop`
// as the local paths, in drop order; dropped text as the items that `split`
// makes of it. The drop is consumed, so an entry does not insert it as text.
void accept_file_drops(QWidget* target, PayloadSplitter split, DropHandler on_drop);

}  // namespace vidprune
