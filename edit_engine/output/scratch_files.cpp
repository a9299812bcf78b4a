/*
 * Makes unique names for temporary files and folders and clears away those whose run has died.
 * Ownership rests on a lock file beside each item: the sweep maps both items and locks found in a
 * folder to item paths, then lets the lock decide whether an item may go. A scratch folder sweeps
 * its parent first, then takes its lock, and only then creates itself.
 */
#include "edit_engine/output/scratch_files.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <stdexcept>
#include <system_error>

#include "media_tools/text/utf8_path.h"

namespace vidprune {

std::string unique_tag() {
  static const unsigned process_tag = std::random_device{}();
  static std::atomic<unsigned> counter{0};
  char tag[32];
  // The atomic increment gives concurrent threads different numbers; a process tag of 0x1f2e gives
  // "00001f2e-0", then "00001f2e-1".
  std::snprintf(tag, sizeof tag, "%08x-%u", process_tag, counter++);
  return tag;
}

void remove_quietly(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(native_path(path), ignored);
}

std::string lock_path_of(const std::string& path) { return path + ".lock"; }

void sweep_abandoned(const std::string& folder, const std::function<bool(std::string_view name)>& ours) {
  constexpr std::string_view LOCK = ".lock";
  // A set, since "a" and "a.lock" both lead to "a"; a lock whose item is already gone still gets
  // its entry.
  std::set<std::filesystem::path> owned;  // what the candidates' locks would mark
  std::error_code ec;
  const std::filesystem::path dir = native_path(folder.empty() ? "." : folder);
  // A folder that cannot be opened gives an end iterator, so nothing is swept.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = utf8_path(entry.path().filename());
    const std::string_view view = name;
    if (view.ends_with(LOCK) && ours(view.substr(0, view.size() - LOCK.size())))
      owned.insert(dir / native_path(name.substr(0, name.size() - LOCK.size())));
    else if (ours(view))
      owned.insert(entry.path());
  }
  for (const std::filesystem::path& item : owned) {
    const auto remove = [&] {
      std::error_code ignored;
      std::filesystem::remove_all(item, ignored);
    };
    const std::string lock = lock_path_of(utf8_path(item));
    std::error_code missing;
    // A run takes its lock before it makes what the lock marks: a thing
    // without a lock has no live owner.
    if (std::filesystem::exists(native_path(lock), missing))
      remove_if_abandoned(lock, remove);
    else if (!missing)
      remove();
  }
}

ScratchFolder::ScratchFolder(const std::string& parent, std::string_view prefix) {
  sweep_abandoned(parent, [&](std::string_view name) { return name.size() > prefix.size() && name.starts_with(prefix); });
  const std::filesystem::path folder = native_path(parent) / native_path(std::string(prefix) + unique_tag());
  lock_ = std::make_unique<OwnerLock>(lock_path_of(utf8_path(folder)));
  std::error_code ec;
  // An existing folder also returns false, but with ec clear, so the message then carries no
  // system reason.
  if (!std::filesystem::create_directory(folder, ec))
    throw std::runtime_error("无法创建临时文件夹：" + utf8_path(folder) + (ec ? "：" + ec.message() : ""));
  path_ = utf8_path(folder);
}

// The body runs before the members are destroyed, so the lock is still held while the folder is
// being removed.
ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(native_path(path_), ignored);
}

std::string ScratchFolder::file(std::string_view name) const { return utf8_path(native_path(path_) / native_path(name)); }

}  // namespace vidprune
