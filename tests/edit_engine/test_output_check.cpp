// The check of each output against its plan: the listing read in a table of
// cases, and the real jobs on a source whose data stops early (an
// interrupted download of a faststart MP4: its header promises what its
// data does not hold).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "edit_engine/jobs/frame_job.h"
#include "edit_engine/jobs/segment_job.h"
#include "edit_engine/output/output_check.h"
#include "media_tools/process/process.h"
#include "media_tools/text/utf8_path.h"
#include "tests/media_tools/error_of.h"
#include "tests/tools/scratch_dir.h"

namespace vidprune {
namespace {

namespace fs = std::filesystem;

TEST(OutputListing, CountsThePicturesAndMeasuresBothStreams) {
  const std::string video = "stream|index=0|codec_type=video|time_base=1/12800|disposition:attached_pic=0\n";
  const std::string sound = "stream|index=1|codec_type=audio|time_base=1/44100|disposition:attached_pic=0\n";
  const struct {
    const char* name;
    std::string listing;
    OutputFacts facts;
  } cases[] = {
      {"pictures in decode order, sound primed by a discarded packet",
       "packet|stream_index=0|pts=0|duration=512|flags=K_\n"
       "packet|stream_index=1|pts=-1024|duration=1024|flags=KD|side_data|\n\n"
       "packet|stream_index=0|pts=1024|duration=512|flags=__\n"
       "packet|stream_index=1|pts=0|duration=1024|flags=K_\n"
       "packet|stream_index=0|pts=512|duration=512|flags=__\n"
       "packet|stream_index=1|pts=1024|duration=272|flags=K_\n" + video + sound,
       {3, 0.08, 1296.0 / 44100, 1024.0 / 44100}},
      {"cover art before the picture is no picture",
       "packet|stream_index=0|pts=0|duration=0|flags=K_\r\n"
       "packet|stream_index=1|pts=0|duration=1|flags=K_\r\n"
       "packet|stream_index=1|pts=1|duration=1|flags=__\r\n"
       "stream|index=0|codec_type=video|time_base=1/90000|disposition:attached_pic=1\r\n"
       "stream|index=1|codec_type=video|time_base=1/25|disposition:attached_pic=0\r\n",
       {2, 0.04, std::nullopt, 0.0}},
      {"a packet without a timestamp counts but measures nothing",
       "packet|stream_index=0|pts=N/A|duration=N/A|flags=K_\npacket|stream_index=0|pts=0|duration=512|flags=__\n" + video,
       {2, 0.0, std::nullopt, 0.0}},
      {"nothing listed", "", {0, 0.0, std::nullopt, 0.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OutputFacts f = parse_output_listing(c.listing);
    EXPECT_EQ(f.frames, c.facts.frames);
    EXPECT_DOUBLE_EQ(f.picture_seconds, c.facts.picture_seconds);
    EXPECT_EQ(f.sound_seconds.has_value(), c.facts.sound_seconds.has_value());
    if (f.sound_seconds && c.facts.sound_seconds) {
      EXPECT_DOUBLE_EQ(*f.sound_seconds, *c.facts.sound_seconds);
    }
    EXPECT_DOUBLE_EQ(f.sound_frame, c.facts.sound_frame);
  }
}

TEST(OutputListing, SaysWhatIsMissing) {
  const OutputFacts whole{1499, 59.96, 59.98, 0.023};
  const OutputPlan plan{1499, 59.96, 0.04, 59.96};
  const struct {
    const char* name;
    OutputFacts facts;
    OutputPlan plan;
    std::optional<std::string> message;
  } cases[] = {
      {"whole", whole, plan, std::nullopt},
      {"half the frames", {748, 29.92, 29.9, 0.023}, plan, "输出只有 748 帧，应为 1499 帧"},
      {"more frames", {1500, 60.0, 60.0, 0.023}, plan, "输出有 1500 帧，应为 1499 帧"},
      {"no picture", {0, 0.0, 59.9, 0.023}, plan, "输出没有视频帧，应为 1499 帧"},
      {"frames too long", {1499, 62.0, 59.96, 0.023}, plan, "输出的画面长 62.000 秒，应为 59.960 秒"},
      {"the picture's length within a frame", {1499, 59.999, 59.96, 0.023}, plan, std::nullopt},
      {"sound short by more than a sound frame", {1499, 59.96, 59.9, 0.023}, plan,
       "输出的声音长 59.900 秒，应为 59.960 秒"},
      {"no sound", {1499, 59.96, std::nullopt, 0.0}, plan, "输出没有声音"},
      {"sound not planned", {1499, 59.96, 10.0, 0.023}, {1499, 59.96, 0.04, std::nullopt}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(output_mismatch(c.facts, c.plan), c.message);
  }
}

class TruncatedSourceTest : public ::testing::Test {
 protected:
  // 4 s at 25 fps with sound, its index first, cut to its first half.
  std::string partial_source() const {
    const std::string whole = utf8_path(dir / "whole.mp4");
    const CmdResult made =
        run_cmd({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-f", "lavfi", "-i",
                 "sine=frequency=440:sample_rate=44100", "-t", "4", "-c:v", "libx264", "-preset", "ultrafast",
                 "-c:a", "aac", "-movflags", "+faststart", whole});
    EXPECT_EQ(made.exit_code, 0) << made.err;
    std::ifstream in(dir / "whole.mp4", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string partial = utf8_path(dir / "partial.mp4");
    std::ofstream(dir / "partial.mp4", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    return partial;
  }

  // The pictures ffmpeg can decode from the file.
  static std::int64_t decodable_frames(const std::string& path) {
    const CmdResult r = run_cmd({"ffprobe", "-v", "quiet", "-select_streams", "v:0", "-count_frames", "-show_entries",
                                 "stream=nb_read_frames", "-of", "csv=p=0", path});
    return std::stoll(r.out);
  }

  testing::ScratchDir scratch{"check"};
  const fs::path& dir = scratch.path();
};

// The jobs never call a short output done: either the check refuses it,
// naming what is missing, and no output and no part file is left; or the
// plan knew where the readable frames end, and the output holds all of them.
TEST_F(TruncatedSourceTest, NoJobReportsAShortOutputAsDone) {
  const std::string src = partial_source();
  const std::string out = utf8_path(dir / "out");
  const std::int64_t readable = decodable_frames(src);
  ASSERT_LT(readable, 100);
  const TimeRange ranges[] = {{0.2, 0.4}};  // frames 5 to 9
  const double frames[] = {0.2};            // frame 5
  const struct {
    const char* name;
    std::function<JobResult()> job;
    std::int64_t deleted;
  } cases[] = {
      {"segment job", [&] { return process_delete_ranges(src, ranges, true, out); }, 5},
      {"frame job", [&] { return process_delete_frames(src, frames, true, out); }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir / "out");
    try {
      const JobResult r = c.job();
      EXPECT_EQ(list_output(r.output_path).frames, readable - c.deleted);
    } catch (const std::exception& e) {
      EXPECT_TRUE(std::regex_search(e.what(), std::regex("^输出只有 [0-9]+ 帧，应为 [0-9]+ 帧$"))) << e.what();
      EXPECT_TRUE(fs::is_empty(dir / "out"));
    }
  }
}

// A whole output passes; the same file against a plan of more frames fails
// with the count it has.
TEST_F(TruncatedSourceTest, AWrittenFileIsHeldAgainstThePlan) {
  const std::string src = partial_source();
  const std::string whole = utf8_path(dir / "whole.mp4");
  EXPECT_NO_THROW(check_output(whole, {100, 3.96, 0.04, 4.0}));
  EXPECT_EQ(error_of([&] { check_output(whole, {150, 6.0, 0.04, std::nullopt}); }), "输出只有 100 帧，应为 150 帧");
  EXPECT_TRUE(error_of([&] { check_output(utf8_path(dir / "none.mp4"), {1, 1.0, 0.04, std::nullopt}); })
                  .starts_with("无法检查输出文件："));
}

}  // namespace
}  // namespace vidprune
