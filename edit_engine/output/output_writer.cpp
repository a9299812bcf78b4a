#include "edit_engine/output/output_writer.h"

#include <stdexcept>
#include <system_error>

#include "edit_engine/output/output_paths.h"
#include "edit_engine/output/replace_file.h"
#include "edit_engine/output/scratch_files.h"
#include "media_tools/text/text.h"

namespace vidprune {
std::string temporary_output_path(std::string_view final_path) {
  const std::string name = file_name_of(final_path);
  const std::string stem = stem_of(final_path);
  const std::string_view folder = final_path.substr(0, final_path.size() - name.size());
  const std::string_view ext = std::string_view(name).substr(stem.size());
  // Only the start of the stem: the temporary name must not be longer than
  // the file system takes when the final name still fits.
  // No dot before the tag: a final name without extension keeps none.
  return std::string(folder) + "." + utf8_prefix(stem, 16) + "~vidprune-part-" + unique_tag() +
         std::string(ext);
}

void write_output(const std::string& final_path, const FileWriter& write) {
  const std::string temp = temporary_output_path(final_path);
  try {
    write(temp);
  } catch (...) {
    remove_quietly(temp);
    throw;
  }
  try {
    replace_file(temp, final_path);
  } catch (const std::system_error& e) {
    remove_quietly(temp);
    throw std::runtime_error("无法写入输出文件“" + final_path + "”：" + e.code().message());
  }
}

}  // namespace vidprune
