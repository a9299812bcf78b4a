#pragma once
// Writing an output file so that its final name only ever holds a complete
// file: the writer works on a temporary file beside the final one, which is
// renamed over the final name when the writer has returned normally and
// removed when it throws (a stop or a failure). An earlier complete output
// under the final name therefore survives a stopped or failed re-run.
#include <functional>
#include <string>
#include <string_view>

#include "edit_engine/output/output_check.h"

namespace vidprune {

// Writes the file at the path it is given (for example by running ffmpeg
// with that path as its output); throws when it did not finish.
using FileWriter = std::function<void(const std::string& temp_path)>;

// The temporary name for a final path: same folder, same extension (so that
// ffmpeg picks the same muxer), a hidden name no user file is likely to
// have, unique within this process and across processes.
std::string temporary_output_path(std::string_view final_path);

// Removes the part files of `final_path` that an earlier run left behind,
// then runs `write` on a temporary path beside `final_path`, checks the
// result against `plan` (when given; OutputMismatch says what is missing)
// and renames it over `final_path` (replacing a file that is there). When
// `write` or the check throws, the temporary file is removed and the
// exception goes on; when the rename fails, the temporary file is removed
// and std::runtime_error says why. The folder of `final_path` must exist.
void write_output(const std::string& final_path, const FileWriter& write, const OutputPlan* plan = nullptr,
                  const CancelToken* cancel = nullptr);

}  // namespace vidprune
