#pragma once
// Before a run: the output folder made where it is missing, and tried for
// writing, so that a folder the run could not write into refuses the run in
// the program's own words, naming the folder (not a job's hidden part file).
#include <optional>
#include <string>
#include <system_error>

namespace vidprune {

// The folder's problem, "无法创建输出目录“…”：原因" or "无法写入输出目录“…”：原因";
// none when the run can write into it.
std::optional<std::string> output_folder_problem(const std::string& dir);

// The system's reason in the program's words (the common ones in Chinese).
std::string reason_text(std::error_code ec);

}  // namespace vidprune
