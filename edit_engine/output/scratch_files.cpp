/*
 * Makes unique names and ties a temporary folder to the life of an object, which creates it when
 * built and deletes it when destroyed.
 */
#include "edit_engine/output/scratch_files.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

#include "media_tools/text/utf8_path.h"

namespace vidprune {

std::string unique_tag() {
  static const unsigned process_tag = std::random_device{}();
  static std::atomic<unsigned> counter{0};
  char tag[32];
  // The atomic counter gives each thread its own number; a process tag of 0x1a2b starts with
  // "00001a2b-0".
  std::snprintf(tag, sizeof tag, "%08x-%u", process_tag, counter++);
  return tag;
}

void remove_quietly(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(native_path(path), ignored);
}

ScratchFolder::ScratchFolder(const std::string& parent, std::string_view prefix) {
  const std::filesystem::path folder = native_path(parent) / native_path(std::string(prefix) + unique_tag());
  std::error_code ec;
  // A folder that already exists returns false without an error. It is refused as well, so the
  // destructor never deletes a folder this object did not make.
  if (!std::filesystem::create_directory(folder, ec))
    throw std::runtime_error("无法创建临时文件夹：" + utf8_path(folder) + (ec ? "：" + ec.message() : ""));
  path_ = utf8_path(folder);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(native_path(path_), ignored);
}

std::string ScratchFolder::file(std::string_view name) const { return utf8_path(native_path(path_) / native_path(name)); }

}  // namespace vidprune
