// Smart rendering on the real ffmpeg with the index-coded fixture that has a
// keyframe every 50 frames, B-frames and a beep at every whole second:
// exactly the frames the full job keeps, a join that decodes cleanly, the
// sound in its place, and the full re-encode where smart rendering declines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "edit_engine/smart/hevc_piece_sets.h"
#include "edit_engine/smart/keyframe_index.h"
#include "edit_engine/smart/smart_jobs.h"
#include "edit_engine/smart/smart_plan.h"
#include "edit_engine/smart/ts_copy.h"
#include "media_tools/process/platform.h"
#include "media_tools/process/process.h"
#include "media_tools/text/utf8_path.h"
#include "tests/edit_engine/frame_index.h"
#include "tests/tools/fake_tools.h"
#include "tests/tools/scratch_dir.h"
#include "tests/tools/text_mode.h"

namespace vidprune {
namespace {

namespace fs = std::filesystem;
using testing::fixture;
using testing::frame_indices;

constexpr int FRAMES = 300;  // 12 s at 25 fps

// Source frames 0..299 without the half-open spans given.
std::vector<int> without(std::initializer_list<std::pair<int, int>> dropped) {
  std::vector<int> kept;
  for (int i = 0; i < FRAMES; ++i) {
    bool gone = false;
    for (const auto& [a, b] : dropped) gone = gone || (i >= a && i < b);
    if (!gone) kept.push_back(i);
  }
  return kept;
}

// Everything a full decode of the file reports at error level.
std::string decode_errors(const std::string& video) {
  const CmdResult r = run_cmd({"ffmpeg", "-nostdin", "-v", "error", "-i", video, "-f", "null", "-"});
  return r.err + (r.exit_code == 0 ? "" : " (exit " + std::to_string(r.exit_code) + ")");
}

// The instants (s) where a beep begins in the file's sound.
std::vector<double> beep_onsets(const std::string& video) {
  constexpr int rate = 8000;
  const CmdResult r = run_cmd({"ffmpeg", "-nostdin", "-v", "error", "-i", video, "-map", "0:a:0", "-ac", "1", "-ar",
                               std::to_string(rate), "-f", "s16le", "-"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<double> onsets;
  int quiet = rate;  // samples since the last loud one
  for (std::size_t i = 0; i + 1 < r.out.size(); i += 2) {
    const auto sample = static_cast<std::int16_t>(static_cast<unsigned char>(r.out[i]) |
                                                  static_cast<unsigned char>(r.out[i + 1]) << 8);
    if (std::abs(sample) > 4000) {
      if (quiet > rate / 10) onsets.push_back(static_cast<double>(i / 2) / rate);
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  return onsets;
}

// Where each beep of a kept frame 0, 25, 50, ... must begin in the result.
std::vector<double> expected_onsets(const std::vector<int>& kept) {
  std::vector<double> at;
  for (std::size_t j = 0; j < kept.size(); ++j)
    if (kept[j] % 25 == 0) at.push_back(static_cast<double>(j) / 25.0);
  return at;
}

struct SmartCase {
  const char* name;
  std::vector<TimeRange> ranges;
  std::vector<double> frames;
  std::vector<int> expected;  // source frame indices of the result
  bool smart;                 // made the smart way rather than by the full job
  const char* source = "index25_gop50.mp4";
  bool sound_in_step = true;  // the full frame job copies the sound as it is
};

class SmartRenderTest : public ::testing::TestWithParam<SmartCase> {
 protected:
  const testing::ScratchDir scratch{"smart"};
  const std::string out = scratch.utf8();
};

TEST_P(SmartRenderTest, KeepsExactlyTheFramesAndTheSoundWithThem) {
  const SmartCase& c = GetParam();
  const JobResult r = c.ranges.empty()
                          ? smart_delete_frames(fixture(c.source), c.frames, true, out, {}, false, SmartWhen::Possible)
                          : smart_delete_ranges(fixture(c.source), c.ranges, true, out, {}, nullptr, SmartWhen::Possible);
  EXPECT_EQ(r.smart, c.smart) << r.smart_declined;
  EXPECT_EQ(frame_indices(r.output_path), c.expected);
  EXPECT_EQ(decode_errors(r.output_path), "");

  if (c.sound_in_step) {
    const std::vector<double> want = expected_onsets(c.expected), got = beep_onsets(r.output_path);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1.0 / 25) << "beep " << i;
  }

  // Only the result is left in the folder: no pieces, no list.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(native_path(out))) names.push_back(utf8_path(entry.path().filename()));
  EXPECT_EQ(names, std::vector<std::string>{utf8_path(native_path(r.output_path).filename())});
}

// Keyframes at frames 0, 50, 100, ..., 250; frame i shows at i/25 s.
INSTANTIATE_TEST_SUITE_P(
    Smart, SmartRenderTest,
    ::testing::Values(
        SmartCase{"RangeInsideOneGroup", {{2.2, 2.6}}, {}, without({{55, 65}}), true},
        SmartCase{"RangeAcrossSeveralGroups", {{1.5, 5.5}}, {}, without({{38, 138}}), true},
        SmartCase{"RangeExactlyOnKeyframes", {{4.0, 6.0}}, {}, without({{100, 150}}), true},
        SmartCase{"RangeOneFramePastKeyframes", {{3.96, 6.04}}, {}, without({{99, 151}}), true},
        // 2.01 and 3.03 fall between frames 50/51 and 75/76; 7.99..8.05
        // holds frames 200 and 201.
        SmartCase{"RangesWithMidFrameEnds", {{2.01, 3.03}, {7.99, 8.05}}, {}, without({{51, 76}, {200, 202}}),
                  true},
        SmartCase{"RangeToTheEnd", {{11.3, 12}}, {}, without({{283, 300}}), true},
        // 2.0 is keyframe 50; 3.97 lies nearest frame 99; 7.3 is half-way
        // between 182 and 183 and names 182.
        SmartCase{"SingleFramesOnAndNextToKeyframes", {}, {2.0, 3.97, 7.3}, without({{50, 51}, {99, 100}, {182, 183}}),
                  true},
        SmartCase{"FramesInEveryGroupEachEncoded", {}, {0.5, 2.5, 4.5, 6.5, 8.5, 10.5},
                  without({{12, 13}, {62, 63}, {112, 113}, {162, 163}, {212, 213}, {262, 263}}), true},
        SmartCase{"UnsupportedCodecRunsTheFullJob", {{2.2, 2.6}}, {}, without({{55, 65}}), false,
                  "index25_gop50_mpeg4.mp4"},
        SmartCase{"QuickTimeSource", {{2.2, 2.6}}, {}, without({{55, 65}}), true, "index25_gop50.mov"}),
    [](const auto& info) { return std::string(info.param.name); });

class SmartRunTest : public SmartRenderTest {};

TEST_F(SmartRunTest, OneBarRisesAcrossAllPiecesToItsEnd) {
  std::vector<double> seen;
  const RunHooks hooks{[&](double p) { seen.push_back(p); }};
  const TimeRange ranges[] = {{2.2, 2.6}, {7.99, 8.05}};
  const JobResult r = smart_delete_ranges(fixture("index25_gop50.mp4"), ranges, true, out, hooks, nullptr, SmartWhen::Possible);
  ASSERT_TRUE(r.smart);
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << ::testing::PrintToString(seen);
  EXPECT_GE(seen.front(), 0.0);
  EXPECT_EQ(seen.back(), 1.0);
}

TEST_F(SmartRunTest, AStopEndsTheRunAndLeavesNothingBehind) {
  CancelToken stop;
  std::size_t watching = 0;
  // Stop as soon as a piece reports progress, while the runs side by side
  // are watching the stop.
  const RunHooks hooks{[&](double) {
                         watching = std::max(watching, stop.subscribed());
                         stop.cancel();
                       },
                       &stop};
  const TimeRange ranges[] = {{2.2, 2.6}};
  EXPECT_THROW(smart_delete_ranges(fixture("index25_gop50.mp4"), ranges, true, out, hooks, nullptr, SmartWhen::Possible), std::runtime_error);
  EXPECT_GE(watching, 1u);
  EXPECT_EQ(stop.subscribed(), 0u);
  EXPECT_TRUE(fs::is_empty(native_path(out)));
}

// Names that ffmpeg would read as an option or a protocol, as relative paths
// in the current folder and written into a folder named the same way: every
// run of smart rendering (index, pieces, sound, list, join, checks) reads
// the named files, so the cut goes the smart way exactly as for "a.mp4".
TEST_F(SmartRunTest, AMisreadableNameGoesTheSmartWayExactly) {
  const fs::path before = fs::current_path();
  fs::current_path(native_path(out));
  for (const std::string name : {"a.mp4", "x:1.mp4", "-x.mp4"}) {
    if (WIN && name.find(':') != std::string::npos) continue;  // no file name on Windows
    SCOPED_TRACE(name);
    fs::copy_file(native_path(fixture("index25_gop50.mp4")), native_path(name));
    const TimeRange ranges[] = {{2.2, 2.6}};
    const JobResult r = smart_delete_ranges(name, ranges, true, "-o", {}, nullptr, SmartWhen::Possible);
    EXPECT_TRUE(r.smart);
    const std::string result = utf8_path(fs::absolute(native_path(r.output_path)));
    EXPECT_EQ(frame_indices(result), without({{55, 65}}));
    EXPECT_EQ(decode_errors(result), "");
  }
  fs::current_path(before);
}

// Sound that is to be kept needs an audio stream: without one, smart
// rendering leaves the job to the full one, which refuses it; without sound
// to keep, the same cut goes the smart way.
// "Keep audio" on a source without sound: there is no sound to keep.
TEST_F(SmartRunTest, KeepingSoundThatIsNotThereMakesThePictureAlone) {
  const std::string src = fixture("index25_noaudio.mp4");
  const TimeRange ranges[] = {{9.0, 10.0}};
  std::vector<int> first_225(225);
  std::iota(first_225.begin(), first_225.end(), 0);
  for (bool keep_audio : {false, true}) {
    SCOPED_TRACE(keep_audio);
    fs::remove_all(native_path(out));
    const JobResult r = smart_delete_ranges(src, ranges, keep_audio, out, {}, nullptr, SmartWhen::Possible);
    EXPECT_TRUE(r.smart);
    EXPECT_EQ(frame_indices(r.output_path), first_225);
    const CmdResult streams = run_cmd({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of",
                                       "csv=p=0", r.output_path});
    EXPECT_EQ(testing::text_mode(streams.out), "video\n");
  }
}

// A range that begins on a clean end of a group's packets copies the head
// whole; one frame later, the head's last frame is encoded. Where the clean
// ends fall depends on the encoder's B-frame choices, so they are read from
// the fixture.
TEST_F(SmartRunTest, AGroupsHeadIsCopiedUpToTheLastCleanEndBeforeTheCut) {
  const std::string src = fixture("index25_gop50.mp4");
  const KeyframeIndex index = read_keyframe_index(src);
  const auto& ends = index.splits.copy_ends;
  // A clean end in the second group that the next frame is not.
  const auto clean = std::adjacent_find(ends.begin(), ends.end(),
                                        [](std::int64_t e, std::int64_t next) { return e > 55 && e < 70 && next > e + 1; });
  ASSERT_NE(clean, ends.end()) << "no clean end inside the second group";

  for (const int start : {static_cast<int>(*clean), static_cast<int>(*clean) + 1}) {
    SCOPED_TRACE("range from frame " + std::to_string(start));
    const std::vector<FrameSpan> kept = {{0, start}, {75, FRAMES}};
    const std::optional<SmartPlan> plan = plan_pieces(index.splits, FRAMES, kept);
    ASSERT_TRUE(plan);
    ASSERT_TRUE(plan->pieces.front().copy);
    EXPECT_EQ(plan->pieces.front().end, *clean);

    const TimeRange ranges[] = {{start / 25.0, 3.0}};
    const JobResult r = smart_delete_ranges(src, ranges, true, out, {}, nullptr, SmartWhen::Possible);
    EXPECT_TRUE(r.smart);
    EXPECT_EQ(frame_indices(r.output_path), without({{start, 75}}));
    EXPECT_EQ(decode_errors(r.output_path), "");
  }
}

// Where an MPEG-TS file's video packets lie, read from ffprobe's listing
// as it is written on Windows too (CR LF line ends).
TEST(TsPacketPositions, ReadFromLinesEndingEitherWay) {
  for (const char* end : {"\\n", "\\r\\n"}) {
    SCOPED_TRACE(end);
    const testing::FakeTools tools;
    tools.install("ffprobe", std::string("out stream|id=0x100") + end + "packet|pos=564" + end + "packet|pos=9212" +
                                 end + "\n");
    const TsPositions positions = ts_packet_positions(tools.file("clip.ts"), nullptr);
    EXPECT_EQ(positions.pid, 0x100);
    EXPECT_EQ(positions.packets, (std::vector<std::int64_t>{564, 9212}));
  }
}

// An encoded HEVC piece's keyframes are marked in place without changing
// a decoded picture; a piece whose keyframes have no delimiter to mark is
// refused as it is.
TEST(HevcPieceSets, MarksEveryKeyframeOrRefusesThePiece) {
  const testing::ScratchDir scratch("hevc-marks");
  const auto piece = [&](const std::string& name, const std::string& params) {
    const std::string path = utf8_path(scratch.path() / name);
    const CmdResult r = run_cmd({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=s=64x64:r=25:d=1.2", "-c:v",
                                 "libx265", "-preset", "ultrafast", "-x265-params",
                                 "keyint=10:min-keyint=10:repeat-headers=1:log-level=error" + params, path});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return path;
  };
  const auto pictures = [](const std::string& path) {
    const CmdResult r = run_cmd({"ffmpeg", "-v", "error", "-xerror", "-i", path, "-f", "framemd5", "-"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
  };
  const auto bytes = [](const std::string& path) {
    std::ifstream in(native_path(path), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };

  const std::string marked = piece("marked.mp4", ":aud=1");
  const std::string before = pictures(marked), unmarked = bytes(marked);
  mark_piece_keyframes(marked, nullptr);
  // One byte a keyframe (30 frames, one every 10): its delimiter's type.
  const std::string now = bytes(marked);
  ASSERT_EQ(now.size(), unmarked.size());
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < now.size(); ++i)
    if (now[i] != unmarked[i]) changed.push_back(i);
  EXPECT_EQ(changed.size(), 3u);
  for (const std::size_t at : changed) EXPECT_EQ(now[at] >> 1 & 0x3f, 22) << "at " << at;
  EXPECT_EQ(pictures(marked), before);
  EXPECT_TRUE(four_byte_lengths(marked));

  const std::string plain = piece("plain.mp4", "");
  const std::string as_made = bytes(plain);
  EXPECT_THROW(mark_piece_keyframes(plain, nullptr), std::runtime_error);
  EXPECT_EQ(bytes(plain), as_made);
  EXPECT_FALSE(four_byte_lengths(fixture("index25_gop50.mp4")));
}

}  // namespace
}  // namespace vidprune
