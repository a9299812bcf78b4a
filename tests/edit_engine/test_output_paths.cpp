#include "edit_engine/output/output_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "media_tools/process/platform.h"
#include "tests/tools/scratch_dir.h"

namespace vidprune {
namespace {

namespace fs = std::filesystem;

// Backslash separates only on Windows; the same table runs on both.
TEST(PathNames, ExtensionAndStem) {
  // The extension runs from the last dot of the file name, dot included, but dots that open the
  // name do not start one: "..mp4" is all stem, while "a..mp4" splits into "a." and ".mp4". Where
  // a backslash is an ordinary character, "D:\\v.d\\clip" is one name, so its last dot gives
  // ".d\\clip".
  const struct {
    std::string path, ext, stem;
  } cases[] = {
      {"clip.mp4", ".mp4", "clip"},
      {"/videos/Clip.MP4", ".mp4", "Clip"},
      {"a.b.MOV", ".mov", "a.b"},
      {"/v/movie.final.mkv", ".mkv", "movie.final"},
      {"name.", ".", "name"},
      {".hidden", "", ".hidden"},
      {"..mp4", "", "..mp4"},
      {"a..mp4", ".mp4", "a."},
      {"/v/clip", "", "clip"},
      {"/v.d/clip", "", "clip"},  // a dot in a folder is no extension
      {"/v/", "", ""},
      {"", "", ""},
      {"/视频/片段.ÄVI", ".ävi", "片段"},  // Unicode lower case, stem keeps its case
      {"D:\\videos\\Clip.MP4", ".mp4", WIN ? "Clip" : "D:\\videos\\Clip"},
      {"D:\\v.d\\clip", WIN ? "" : ".d\\clip", WIN ? "clip" : "D:\\v"},
      {"D:/v\\x.Mp4", ".mp4", WIN ? "x" : "v\\x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ext_of(c.path), c.ext) << c.path;
    EXPECT_EQ(stem_of(c.path), c.stem) << c.path;
  }
}

TEST(PathNames, FolderAndFileName) {
  // The folder loses its trailing separators, even doubled ones, except at a root: "/clip.mp4"
  // gives "/" and, on Windows, "C:\\a.mp4" gives "C:\\", because "C:" alone would mean the current
  // folder of that drive.
  const struct {
    std::string path, folder, name;
  } cases[] = {
      {"/videos/clip.mp4", "/videos", "clip.mp4"},
      {"/videos//clip.mp4", "/videos", "clip.mp4"},
      {"/clip.mp4", "/", "clip.mp4"},
      {"clip.mp4", "", "clip.mp4"},
      {"目录 含空格/视频 片段.mp4", "目录 含空格", "视频 片段.mp4"},
      {"/v/", "/v", ""},
      {"D:\\clips\\a.mp4", WIN ? "D:\\clips" : "", WIN ? "a.mp4" : "D:\\clips\\a.mp4"},
      {"C:\\a.mp4", WIN ? "C:\\" : "", WIN ? "a.mp4" : "C:\\a.mp4"},
      {"D:/clips\\a.mp4", WIN ? "D:/clips" : "D:", WIN ? "a.mp4" : "clips\\a.mp4"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(folder_of(c.path), c.folder) << c.path;
    EXPECT_EQ(file_name_of(c.path), c.name) << c.path;
  }
}

// Going through char8_t makes the path read the bytes as UTF-8; a plain std::string would be read
// in the system's narrow encoding, which on Windows may garble the Chinese names.
fs::path native(const std::string& utf8_text) {
  return fs::path(std::u8string(utf8_text.begin(), utf8_text.end()));
}

// Each test works in a fresh folder of its own under the system's temp folder.
class MapOutputPath : public ::testing::Test {
 protected:
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next call.
  static void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
  static std::string read(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  testing::ScratchDir scratch_{"out"};
  const fs::path& dir_ = scratch_.path();
  const std::string root_ = scratch_.utf8();
  const char sep_ = PATH_SEPARATORS[0];
};

TEST_F(MapOutputPath, NamesTheFileAfterStemSuffixAndLowerCaseExtension) {
  const std::string out = root_ + "/out";
  const struct {
    std::string src, suffix, name;
  } cases[] = {
      {"/videos/Clip.MP4", "_删时间段", "Clip_删时间段.mp4"},
      {"/videos/Clip.MP4", "_删单帧", "Clip_删单帧.mp4"},
      {out + "/Clip_删时间段.mp4", "_删单帧", "Clip_删时间段_删单帧.mp4"},
      {"/videos/movie.final.mkv", "_删单帧", "movie.final_删单帧.mkv"},
      {"/v/clip", "_删单帧", "clip_删单帧"},
      {"/视频/我的 片段.WebM", "_删单帧", "我的 片段_删单帧.webm"},
      // ffmpeg picks the muxer by the extension, which a blank after it hides.
      {"/v/clip.mp4 ", "_删单帧", "clip_删单帧.mp4"},
      {"/v/clip .mp4", "_删单帧", "clip _删单帧.mp4"},
  };
  for (const auto& c : cases) EXPECT_EQ(map_output_path(c.src, out, c.suffix), out + sep_ + c.name);
}

TEST_F(MapOutputPath, CreatesAMissingChainOfFolders) {
  const std::string out = root_ + "/输出 目录/一/二";
  EXPECT_EQ(map_output_path("/v/a.mp4", out, "_删单帧"), out + sep_ + "a_删单帧.mp4");
  EXPECT_TRUE(fs::is_directory(native(out)));
}

// Files already there stay as they are, an earlier output of the same name
// included: the job overwrites that one itself.
TEST_F(MapOutputPath, UsesAnExistingFolderUnchanged) {
  write(dir_ / "keep.txt", "data");
  write(dir_ / "a_x.mp4", "old output");
  EXPECT_EQ(map_output_path("/v/a.mp4", root_, "_x"), root_ + sep_ + "a_x.mp4");
  EXPECT_EQ(read(dir_ / "keep.txt"), "data");
  EXPECT_EQ(read(dir_ / "a_x.mp4"), "old output");
  // Exactly the two files written above: mapping a path must not create the output file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(MapOutputPath, AddsNoSeparatorAfterATrailingOne) {
  EXPECT_EQ(map_output_path("/v/a.mp4", root_ + "/", "_x"), root_ + "/a_x.mp4");
  // A trailing backslash ends the folder only on Windows; elsewhere it is part
  // of the name (of a folder made inside the test's own).
  EXPECT_EQ(map_output_path("/v/a.mp4", root_ + "/sub\\", "_x"),
            root_ + "/sub" + (WIN ? "\\" : "\\/") + "a_x.mp4");
}

TEST_F(MapOutputPath, RefusesWhatCannotBeAFolder) {
  write(dir_ / "blocker", "data");
  // A file in the folder's place, a folder below a file, and no folder name at all.
  for (const std::string& out : {root_ + "/blocker", root_ + "/blocker/sub", std::string()}) {
    SCOPED_TRACE(out);
    try {
      map_output_path("/v/a.mp4", out, "_x");
      // Records the failure without throwing, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      const std::string message = e.what();
      const std::string head = "无法创建输出目录“" + out + "”：";
      EXPECT_EQ(message.substr(0, head.size()), head);
      EXPECT_GT(message.size(), head.size());  // the system's reason follows
    }
  }
  EXPECT_EQ(read(dir_ / "blocker"), "data");
}

}  // namespace
}  // namespace vidprune
