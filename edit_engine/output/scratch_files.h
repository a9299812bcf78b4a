#pragma once
// Files and folders that live only while a job runs: unique names for them,
// each marked by a lock its run holds (media_tools/files/owner_lock.h), a
// folder removed with everything in it, removal that never fails, and the
// sweep of what dead runs left behind. Paths are UTF-8 text.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "media_tools/files/owner_lock.h"

namespace vidprune {

// A tag that no other name made by this or another running process has: a
// random part drawn once per process, then a counter.
std::string unique_tag();

// Removes the file if it is there; failures are ignored (a leftover
// temporary file must not hide the error that is being reported).
void remove_quietly(const std::string& path);

// The name of the lock file that marks the file or folder at `path` as a
// live run's: beside it, with ".lock" added.
std::string lock_path_of(const std::string& path);

// Removes from `folder` every file or folder whose name `ours` accepts
// (and its lock file) that no live run holds: its run died before it could
// clean up (a crash, a kill, a power cut). A live run's are left alone.
// Failures are ignored.
void sweep_abandoned(const std::string& folder, const std::function<bool(std::string_view name)>& ours);

// A fresh folder "<prefix><unique tag>" in `parent`, held by its lock and
// removed with everything in it when the object goes; first what dead runs
// left there under the same prefix is swept. Throws std::runtime_error with
// a message for the user when it cannot be made.
class ScratchFolder {
 public:
  ScratchFolder(const std::string& parent, std::string_view prefix);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  // A file in the folder.
  std::string file(std::string_view name) const;

 private:
  std::unique_ptr<OwnerLock> lock_;  // taken before the folder exists
  std::string path_;
};

}  // namespace vidprune
