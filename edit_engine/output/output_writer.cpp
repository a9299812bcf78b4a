#include "edit_engine/output/output_writer.h"

#include <stdexcept>
#include <system_error>

#include "edit_engine/output/output_paths.h"
#include "edit_engine/output/replace_file.h"
#include "edit_engine/output/scratch_files.h"
#include "media_tools/files/durable_write.h"
#include "media_tools/text/text.h"

namespace vidprune {
namespace {

// The temporary names of a final path: its folder (as written), the name's
// start up to the tag, and its end.
struct PartName {
  std::string folder;
  std::string head;
  std::string ext;
};

PartName part_name(std::string_view final_path) {
  const std::string name = file_name_of(final_path);
  const std::string stem = stem_of(final_path);
  // Only the start of the stem: the temporary name must not be longer than
  // the file system takes when the final name still fits.
  // No dot before the tag: a final name without extension keeps none.
  return {std::string(final_path.substr(0, final_path.size() - name.size())),
          "." + utf8_prefix(stem, 16) + "~vidprune-part-", name.substr(stem.size())};
}

// Part files of this final name that a dead run left behind (a crash, a
// killed program): nothing else removes them. A live run's (two runs
// writing one output) stay: each finishes, the later rename wins.
void remove_stale_parts(std::string_view final_path) {
  const PartName part = part_name(final_path);
  sweep_abandoned(part.folder, [&](std::string_view name) {
    return name.starts_with(part.head) && name.ends_with(part.ext) && name.size() > part.head.size() + part.ext.size();
  });
}

}  // namespace

std::string temporary_output_path(std::string_view final_path) {
  const PartName part = part_name(final_path);
  return part.folder + part.head + unique_tag() + part.ext;
}

void write_output(const std::string& final_path, const FileWriter& write, const OutputPlan* plan,
                  const CancelToken* cancel) {
  remove_stale_parts(final_path);
  const std::string temp = temporary_output_path(final_path);
  const OwnerLock lock(lock_path_of(temp));
  try {
    write(temp);
    if (plan) check_output(temp, *plan, cancel);
  } catch (...) {
    remove_quietly(temp);
    throw;
  }
  try {
    // On the disk before its name says it is whole.
    sync_file(temp);
    replace_file(temp, final_path);
  } catch (const std::system_error& e) {
    remove_quietly(temp);
    throw std::runtime_error("无法写入输出文件“" + final_path + "”：" + e.code().message());
  }
  sync_folder(folder_of(final_path));
}

}  // namespace vidprune
