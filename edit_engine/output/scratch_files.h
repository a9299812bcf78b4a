#pragma once
// Files and folders that live only while a job runs: unique names for them,
// a folder removed with everything in it, and removal that never fails.
// Paths are UTF-8 text.
#include <string>
#include <string_view>

namespace vidprune {

// A tag that no other name made by this or another running process has: a
// random part drawn once per process, then a counter.
std::string unique_tag();

// Removes the file if it is there; failures are ignored (a leftover
// temporary file must not hide the error that is being reported).
void remove_quietly(const std::string& path);

// A fresh folder "<prefix><unique tag>" in `parent`, removed with
// everything in it when the object goes. Throws std::runtime_error with a
// message for the user when it cannot be made.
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
  std::string path_;
};

}  // namespace vidprune
