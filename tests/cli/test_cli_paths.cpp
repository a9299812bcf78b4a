// File names that ffmpeg and ffprobe would read as an option or a protocol,
// given to vidprune-cli as relative paths: the right file is probed and
// edited, and the outputs land under the names the user expects.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "media_tools/ffmpeg/probe.h"
#include "media_tools/process/platform.h"
#include "media_tools/process/process.h"
#include "tests/cli/run_cli.h"
#include "tests/edit_engine/frame_index.h"
#include "tests/tools/scratch_dir.h"
#include "media_tools/text/utf8_path.h"

namespace vidprune {
namespace {

namespace fs = std::filesystem;

// A temporary folder that is the current folder while the object lives.
class WorkFolder {
 public:
  WorkFolder() : before_(fs::current_path()) { fs::current_path(scratch_.path()); }
  ~WorkFolder() { fs::current_path(before_); }

 private:
  fs::path before_;
  testing::ScratchDir scratch_{"names"};
};

TEST(CliMisreadableNames, TheNamedFileIsEditedIntoTheNamedFolder) {
  const struct {
    std::string video, out_dir;
  } cases[] = {
      {"-x.mp4", "-o"},
      {"file:x.mp4", "file:o"},  // as a protocol: x.mp4 into o
      {"concat:a|b.mp4", "concat:o"},
      {"rec12:30.mp4", "rec12:o"},
      {"平常 名字.mp4", "输出"},
  };
  const WorkFolder folder;
  // What a misread name would reach instead: another video.
  for (const char* decoy : {"x.mp4", "b.mp4", "a"}) fs::copy_file(testing::fixture("noaudio.mp4"), decoy);
  // The first 2 s (50 frames) of the index-coded video.
  const CmdResult cut = run_cmd({"ffmpeg", "-nostdin", "-v", "error", "-i", testing::fixture("index25.mp4"), "-t",
                                 "2", "-c", "copy", "short.mp4"});
  ASSERT_EQ(cut.exit_code, 0) << cut.err;
  for (const auto& c : cases) {
    // Windows allows no ":" or "|" in a file name.
    if (WIN && (c.video + c.out_dir).find_first_of(":|") != std::string::npos) continue;
    SCOPED_TRACE(c.video);
    fs::copy_file("short.mp4", native_path(c.video));
    EXPECT_NEAR(probe_media(c.video).duration(), 2.0, 0.1);

    // "--" ends the options, as for any command-line program.
    const CmdResult r =
        testing::run_cli({"--full", "--range", "0.4", "0.8", "--frame", "0", "--out=" + c.out_dir, "--", c.video});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::string stem = c.video.substr(0, c.video.size() - 4);
    const std::string final_path = c.out_dir + PATH_SEPARATORS[0] + stem + "_删时间段_删单帧.mp4";
    EXPECT_EQ(r.out, c.video + "\t删时间段+删单帧\t1段 @ 25.000fps，1帧 @ 25.000fps\t完成 → " + final_path + "\n");
    // Frames 10..19 cut, then the first frame of the cut file.
    EXPECT_EQ(testing::frame_indices(utf8_path(fs::absolute(native_path(final_path)))),
              testing::joined({testing::span_of(1, 10), testing::span_of(20, 50)}));
    EXPECT_TRUE(fs::exists(native_path(c.out_dir + "/" + stem + "_删时间段.mp4")));
  }
}

}  // namespace
}  // namespace vidprune
