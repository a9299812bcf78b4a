// What is not a plain file is refused before anything waits on it: a named
// pipe without a writer, a folder, a device.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "media_tools/files/regular_file.h"
#include "media_tools/text/utf8_path.h"
#include "tests/tools/scratch_dir.h"

namespace vidprune {
namespace {

namespace fs = std::filesystem;

class PlainFileTest : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const { return scratch.file(name); }
  testing::ScratchDir scratch{"plain"};
  // Refers into `scratch`, so it must stay declared after it: members are initialized in the order
  // of their declaration.
  const fs::path& dir = scratch.path();
};

TEST_F(PlainFileTest, OnlyAPlainFileIsRead) {
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before it is read.
  std::ofstream(dir / "edit.json", std::ios::binary) << "{\"version\":1}";
  fs::create_directory(dir / "folder.json");
  EXPECT_EQ(read_plain_file(file("edit.json"), 100), "{\"version\":1}");
  EXPECT_NO_THROW(require_plain_file_if_there(file("edit.json")));
  EXPECT_NO_THROW(require_plain_file_if_there(file("missing.mp4")));  // the reader's to report
  const struct {
    std::string path;
    std::string message;
  } refused[] = {
      {file("folder.json"), "“" + file("folder.json") + "”是文件夹，不是普通文件，无法读取。"},
#ifndef _WIN32
      {file("pipe.mp4"), "“" + file("pipe.mp4") + "”是命名管道，不是普通文件，无法读取。"},
      {"/dev/zero", "“/dev/zero”是设备，不是普通文件，无法读取。"},
#endif
  };
#ifndef _WIN32
  // Nothing ever opens this pipe for writing. A plain blocking open for reading would wait for
  // ever, so the refusal has to come before such an open.
  ASSERT_EQ(::mkfifo((dir / "pipe.mp4").c_str(), 0600), 0);
#endif
  for (const auto& r : refused) {
    SCOPED_TRACE(r.path);
    EXPECT_THROW(require_plain_file_if_there(r.path), NotAFile);
    try {
      // Both entry points must refuse the path, and the message is compared in full because it
      // names the path and the kind of thing found there.
      read_plain_file(r.path, 100);
      ADD_FAILURE() << "read";
    } catch (const NotAFile& e) {
      EXPECT_EQ(e.what(), r.message);
    }
  }
  // The file holds 13 bytes, so a limit of 5 must make the read throw instead of returning a
  // shortened text.
  EXPECT_THROW(read_plain_file(file("edit.json"), 5), std::runtime_error);  // larger than any edit
  EXPECT_THROW(read_plain_file(file("missing.json"), 100), std::runtime_error);
}

}  // namespace
}  // namespace vidprune
