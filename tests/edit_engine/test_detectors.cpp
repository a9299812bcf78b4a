// The detectors on scripted frame measures: each planted fault found at its
// frames, nothing found where the scene only moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "edit_engine/detect/decode_log.h"
#include "edit_engine/detect/detect_run.h"
#include "edit_engine/detect/detectors.h"
#include "media_tools/ffmpeg/tool_path.h"
#include "scripted_frames.h"
#include "tests/tools/fake_tools.h"

namespace vidprune {
namespace {

using testing::script_end;
using testing::scripted_measures;
using K = FindingKind;

// A Finding cut down to its kind and frame numbers. Times and score are left out so that the
// tables below can state whole results exactly; the defaulted comparison is what lets EXPECT_EQ
// compare vectors of these.
struct Found {
  FindingKind kind;
  std::int64_t first, last;
  bool operator==(const Found&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Found.
// Without it a failed comparison would print raw bytes.
void PrintTo(const Found& f, std::ostream* os) {
  *os << kind_name(f.kind) << " " << f.first << ".." << f.last;
}

// Measures the script, runs the detectors at their default settings and keeps the order they
// return. Expected lists must therefore be in that order too. Silences are in seconds and go in as
// given, since a script describes pictures alone.
std::vector<Found> found_in(const std::string& script, const std::set<FindingKind>& kinds,
                            const std::vector<TimeRange>& silences = {}) {
  const auto frames = scripted_measures(script);
  std::vector<Found> out;
  for (const Finding& f : detect_findings(frames, silences, script_end(script), DetectSettings{}, kinds))
    out.push_back({f.kind, f.first_frame, f.last_frame});
  return out;
}

// The parentheses matter: with braces this would be a string of two characters, n and c.
std::string times(char c, int n) { return std::string(n, c); }

const std::set<FindingKind> ALL_VIDEO = {K::Duplicate, K::Frozen, K::Flash, K::Black, K::Cut};

// One row of the table. The kinds asked for are part of the input, because the same script can
// give other findings when fewer are asked: "...K..." is black when Black is asked and a flash
// when only Flash is.
struct Case {
  // Becomes part of the test's name, so GoogleTest needs it unique within the table and free of
  // spaces and punctuation.
  const char* name;
  std::string script;
  std::set<FindingKind> kinds;
  std::vector<Found> expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Detectors : public ::testing::TestWithParam<Case> {};

// Compares the whole list, so a surplus finding, a missing one or a changed order fails as well as
// a wrong frame number.
TEST_P(Detectors, FindExactlyThePlantedFrames) {
  const Case& c = GetParam();
  EXPECT_EQ(found_in(c.script, c.kinds), c.expected) << c.script;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Detectors,
    ::testing::Values(
        Case{"MovingSceneHasNothing", times('.', 60), ALL_VIDEO, {}},
        // A cut is a mark at the new scene's first frame, and no flash.
        Case{"CutIsAMarkAndNoFlash", times('.', 20) + "C" + times('.', 20), ALL_VIDEO, {{K::Cut, 20, 20}}},
        Case{"CutsOnlyWhenAsked", times('.', 20) + "C" + times('.', 20), {K::Flash, K::Duplicate}, {}},
        // A frame from another moment of the moving scene, alone or left
        // over at a cut (before it, or where the new scene should begin).
        Case{"FrameFromElsewhereInTheScene", times('.', 10) + "O" + times('.', 10), ALL_VIDEO, {{K::Flash, 10, 10}}},
        Case{"LeftoverBeforeACut", times('.', 10) + "OC" + times('.', 10), ALL_VIDEO,
             {{K::Flash, 10, 10}, {K::Cut, 11, 11}}},
        Case{"RepeatsAfterTheKeptFrame", "...=....==....", ALL_VIDEO,
             {{K::Duplicate, 3, 3}, {K::Duplicate, 8, 8}, {K::Duplicate, 9, 9}}},
        Case{"AMovedPointerIsAChange", "...M....", ALL_VIDEO, {}},
        // 25 frames of one picture are 1.0 s: frozen; 24 are not.
        Case{"FrozenFromOneSecond", "..." + times('=', 24) + "...", ALL_VIDEO, {{K::Frozen, 3, 26}}},
        Case{"ShorterStillIsRepeats", "..." + times('=', 3) + "...", {K::Frozen}, {}},
        Case{"FrozenAtTheEnd", "..." + times('=', 30), {K::Frozen}, {{K::Frozen, 3, 32}}},
        Case{"FrozenRepeatsAlsoOneByOneAlone", "." + times('=', 25) + ".", {K::Duplicate},
             [] {
               std::vector<Found> v;
               for (int i = 1; i <= 25; ++i) v.push_back({K::Duplicate, i, i});
               return v;
             }()},
        // The second frame of the two-frame flash repeats the first: one finding.
        Case{"FlashOfOneAndOfTwoFrames", ".....F.........F=.....", ALL_VIDEO,
             {{K::Flash, 5, 5}, {K::Flash, 15, 16}}},
        Case{"FlashAtTheEdgesHasNoNeighbour", "F.....F", {K::Flash}, {}},
        Case{"BlackFrameAndStretch", "...K....KKK...", ALL_VIDEO, {{K::Black, 3, 3}, {K::Black, 8, 10}}},
        // Unasked, a single black frame is still a flash.
        Case{"BlackFrameIsAFlashWhenBlackIsNotAsked", "...K...", {K::Flash}, {{K::Flash, 3, 3}}},
        // One frame between two scenes is the leftover of a bad cut: a
        // flash (or black), and the cut after it.
        Case{"OneFrameBetweenScenesIsAFlash", "...K" + std::string("C..."), {K::Flash}, {{K::Flash, 3, 3}}},
        Case{"CutOverABlackFrame", "...K" + std::string("C..."), ALL_VIDEO, {{K::Black, 3, 3}, {K::Cut, 4, 4}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Frame 3 is a single repeat and frames 7 to 32 are a freeze. A finding ends where the frame after
// its last one starts, so the freeze runs from 7/25 = 0.28 s to 33/25 = 1.32 s.
TEST(Detectors, FindingsCarryTheFramesOwnTimes) {
  const std::string script = "...=..." + times('=', 26) + "..";
  const auto frames = scripted_measures(script);
  const auto found = detect_findings(frames, {}, script_end(script), DetectSettings{}, ALL_VIDEO);
  // Has to stop the test here, since the lines below index both findings.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_DOUBLE_EQ(found[0].start, 3 / 25.0);
  EXPECT_DOUBLE_EQ(found[0].end, 4 / 25.0);  // the next frame's start
  EXPECT_DOUBLE_EQ(found[1].start, 7 / 25.0);
  EXPECT_DOUBLE_EQ(found[1].end, 33 / 25.0);
  EXPECT_LT(found[0].score, DetectSettings{}.duplicate_max_diff);
}

// Each part changes one setting and leaves the rest at their defaults, so the changed result can
// come from that setting alone.
TEST(Detectors, ThresholdsAreTheCallers) {
  const std::string script = "..." + times('=', 12) + "...";
  const auto frames = scripted_measures(script);
  DetectSettings half_second;
  // The 12 repeats and the frame they repeat make 13 frames, 0.52 s: over this limit but under the
  // default second.
  half_second.frozen_min_seconds = 0.5;
  EXPECT_EQ(detect_findings(frames, {}, script_end(script), half_second, {K::Frozen}).size(), 1u);
  DetectSettings strict;
  strict.duplicate_max_diff = 0.01;  // the ±1 noise of a repeat is over it
  EXPECT_TRUE(detect_findings(frames, {}, script_end(script), strict, {K::Duplicate}).empty());

  // The moved pointer is told from a repeat by its one pixel alone.
  const std::string pointer = "...M...";
  DetectSettings blind;
  // Pixels are 8 bits, so no difference can exceed 255 and the peak test can no longer reject the
  // frame. What remains is a change too small to count.
  blind.duplicate_max_peak = 255;
  EXPECT_EQ(detect_findings(scripted_measures(pointer), {}, script_end(pointer), blind, {K::Duplicate}).size(), 1u);
}

// Small pictures whose measures can be worked out by hand: each layout
// difference is taken from the right one of the three pictures before, and
// a one-pixel change shows in its own block and in the peak.
TEST(FrameMeasurer, EachMeasureFromTheRightPictureBefore) {
  constexpr int w = 16, h = 8;  // the 8 x 8 grid's blocks are 2 x 1 pixels; two cells of 8 x 8
  const auto flat = [](std::uint8_t v) { return std::vector<std::uint8_t>(w * h, v); };
  std::vector<std::uint8_t> dot = flat(10);
  dot[3 * w + 5] = 250;  // in the left cell, whose mean it raises by 240 / 64

  FrameMeasurer measurer(w, h);
  const FrameMeasure a = measurer.measure(0.0, flat(10));
  const FrameMeasure b = measurer.measure(0.04, dot);
  const FrameMeasure c = measurer.measure(0.08, flat(40));
  const FrameMeasure d = measurer.measure(0.12, flat(10));
  const FrameMeasure e = measurer.measure(0.16, flat(10));

  EXPECT_EQ(a.pts, 0.0);
  EXPECT_DOUBLE_EQ(a.mean_luma, 10.0);
  EXPECT_DOUBLE_EQ(a.dark_share, 1.0);
  EXPECT_EQ(a.cell_diff1, 0.0);  // nothing before the first frame

  EXPECT_DOUBLE_EQ(b.cell_diff1, 3.75 / 2);
  EXPECT_DOUBLE_EQ(b.block_diff1, 120.0);
  EXPECT_EQ(b.peak_diff1, 240);
  EXPECT_DOUBLE_EQ(b.dark_share, (w * h - 1.0) / (w * h));
  EXPECT_EQ(b.cell_diff2, 0.0);

  EXPECT_DOUBLE_EQ(c.cell_diff1, (26.25 + 30.0) / 2);
  EXPECT_DOUBLE_EQ(c.cell_diff2, 30.0);
  EXPECT_DOUBLE_EQ(c.block_diff1, 120.0);  // (30 + 210) / 2
  EXPECT_EQ(c.dark_share, 0.0);            // 40 is over the dark level

  EXPECT_DOUBLE_EQ(d.cell_diff1, 30.0);
  EXPECT_DOUBLE_EQ(d.cell_diff2, 3.75 / 2);
  EXPECT_EQ(d.cell_diff3, 0.0);
  EXPECT_EQ(d.peak_diff1, 30);

  EXPECT_EQ(e.cell_diff1, 0.0);
  EXPECT_DOUBLE_EQ(e.cell_diff2, 30.0);
  EXPECT_DOUBLE_EQ(e.cell_diff3, 3.75 / 2);
  EXPECT_EQ(e.block_diff1, 0.0);

  EXPECT_THROW(measurer.measure(0.2, std::vector<std::uint8_t>(w)), std::invalid_argument);
}

// A frame n covers n/25 to (n+1)/25 s and counts only if all of that is silent. Frame 25, from
// 1.00 to 1.04, holds the gap between the two silences and so belongs to neither. Frame 62 ends at
// exactly 2.52 and is included. The silences are passed latest first, while the findings come out
// in time order.
TEST(Silences, FramesWhollyInsideEachSilence) {
  const std::string script = times('.', 100);  // 4 s
  // Only the frames silent from start to end; silencedetect's six digits
  // end a silence at 2.52 as "2.52".
  EXPECT_EQ(found_in(script, {K::Silence}, {{1.0201, 2.52}, {0.0, 1.0199}}),
            (std::vector<Found>{{K::Silence, 0, 24}, {K::Silence, 26, 62}}));
  // To the end of the video; shorter than a frame: nothing.
  EXPECT_EQ(found_in(script, {K::Silence}, {{3.9, 4.0}}), (std::vector<Found>{{K::Silence, 98, 99}}));
  // These 0.06 s contain no whole frame: frame 75 starts at 3.00, before them, and frame 76 ends
  // at 3.08, after them.
  EXPECT_TRUE(found_in(script, {K::Silence}, {{3.01, 3.07}}).empty());
  // Asked only.
  EXPECT_TRUE(found_in(script, {K::Duplicate}, {{1.0, 2.5}}).empty());
}

// Each start is paired with the end that follows it, and other lines between them are passed over.
// The ranges stay in log order, unsorted, and the second argument closes a silence that has no end
// line.
TEST(Silences, ReadFromSilencedetectLines) {
  const std::vector<std::string> log = {
      "[silencedetect @ 0x5581] silence_start: 1.99998\n",
      "size=N/A time=00:00:03.00 bitrate=N/A\n",
      "[info] [silencedetect @ 0x5581] silence_end: 3.4 | silence_duration: 1.40002\n",
      "[silencedetect @ 0x5581] silence_start: -0.01\n",  // before the start: from 0
      "[silencedetect @ 0x5581] silence_end: 1.2 | silence_duration: 1.21\n",
      "[silencedetect @ 0x5581] silence_start: 5.5\n",  // still silent at the end
  };
  EXPECT_EQ(silences_in_log(log, 6.0), (std::vector<TimeRange>{{1.99998, 3.4}, {0.0, 1.2}, {5.5, 6.0}}));
  // The words alone are not enough: without the silencedetect tag the line gives no range.
  EXPECT_TRUE(silences_in_log(std::vector<std::string>{"silence_start: 1\n"}, 6.0).empty());
}

TEST(FindingKinds, ReadFromACommaList) {
  struct Row {
    const char* text;
    std::optional<std::set<FindingKind>> kinds;
  };
  const Row rows[] = {
      {"duplicate", std::set{K::Duplicate}},
      {"black,silence,black", std::set{K::Black, K::Silence}},
      {"duplicate,frozen,flash,black,silence,cut",
       std::set{K::Duplicate, K::Frozen, K::Flash, K::Black, K::Silence, K::Cut}},
      {"", std::nullopt},
      {"dup", std::nullopt},
      {"black,", std::nullopt},
      {"Black", std::nullopt},
      {"black, flash", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(parse_kind_list(row.text), row.kinds) << row.text;
}

TEST(FindingRules, SingleFramesAreFrameRulesAndRunsAreRanges) {
  const std::vector<Finding> found = {
      {K::Duplicate, 0.12, 0.16, 3, 3, 0.2},
      {K::Frozen, 0.28, 1.32, 7, 32, 0.4},
      {K::Flash, 2.0, 2.08, 50, 51, 40},
      {K::Cut, 2.4, 2.44, 60, 60, 35},  // a mark, never a deletion
  };
  const FindingRules rules = rules_of(found);
  EXPECT_EQ(rules.frames, (std::vector<double>{0.12}));
  EXPECT_EQ(rules.ranges, (std::vector<TimeRange>{{0.28, 1.32}, {2.0, 2.08}}));
}

// Only the argument list is built and inspected; nothing runs, so the file need not exist.
TEST(DetectCommand, OneDecodeWithTheSoundOnlyWhenSilencesAreAsked) {
  // Matches whole arguments, so a stream specifier or filter buried inside a longer argument would
  // not be found.
  const auto has = [](const std::vector<std::string>& cmd, const std::string& word) {
    return std::find(cmd.begin(), cmd.end(), word) != cmd.end();
  };
  const auto without = detect_command({"-clip.mp4", {K::Black}, {}});
  EXPECT_TRUE(has(without, tool_file_arg("-clip.mp4")));  // never read as an option
  EXPECT_TRUE(has(without, "0:V:0"));                     // no cover art
  EXPECT_FALSE(has(without, "0:a:0?"));
  EXPECT_EQ(std::count(without.begin(), without.end(), "ffmpeg"), 1);

  DetectSettings quiet;
  quiet.silence_max_db = -42.5;
  const auto with = detect_command({"-clip.mp4", {K::Silence}, quiet});
  EXPECT_TRUE(has(with, "0:a:0?"));  // a source without sound still decodes
  EXPECT_TRUE(has(with, "silencedetect=noise=-42.5dB:duration=1.000"));
}

// An ffmpeg built for another processor refuses the scaler's x86 hint
// before it opens anything: the decode runs again without it. Any other
// failure is the decode's own and is not tried twice.
TEST(DetectCommand, AnFfmpegThatRefusesTheHintDecodesWithoutIt) {
  const std::string at = "err [Parsed_showinfo_1 @ 0x1] ";
  const std::string frames = at + "config in time_base: 1/25\\n\n" +
                             at + "n:   0 pts:      0 pts_time:0 pos: 48 fmt:yuv420p sar:1/1 s:16x8 i:P\\n\n" +
                             at + "color_range:pc color_space:unknown\\n\n"
                             "repeat out 128 \\x05\n" +
                             at + "n:   1 pts:      1 pts_time:0.04 pos: 96 fmt:yuv420p sar:1/1 s:16x8 i:P\\n\n" +
                             at + "color_range:pc color_space:unknown\\n\n"
                             "repeat out 128 \\x05\n";
  const auto hinted = [](const std::vector<std::string>& args) {
    return std::find(args.begin(), args.end(), "+slowgather") != args.end();
  };
  {
    testing::FakeTools tools;
    tools.install("ffmpeg", "args " + tools.file("calls.json") +
                                "\nwhen +slowgather err Failed to set value '+slowgather' for option 'cpuflags': "
                                "Invalid argument\\n\nwhen +slowgather exit 1\n" + frames);
    const auto found = detect_in_video({tools.file("clip.mp4"), {K::Black}, {}});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].first_frame, 0);
    EXPECT_EQ(found[0].last_frame, 1);
    const auto calls = tools.recorded_args("calls.json");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(hinted(calls[0]));
    EXPECT_FALSE(hinted(calls[1]));
  }
  {
    testing::FakeTools tools;
    tools.install("ffmpeg", "args " + tools.file("calls.json") +
                                "\nerr clip.mp4: Invalid data found when processing input\\n\nexit 1\n");
    try {
      detect_in_video({tools.file("clip.mp4"), {K::Black}, {}});
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("Invalid data found"), std::string::npos) << e.what();
    }
    EXPECT_EQ(tools.recorded_args("calls.json").size(), 1u);
  }
}

// Width is capped at 160 and height follows in proportion: 1080 * 160 / 1920 = 90. Smaller
// pictures are not enlarged, so 100 stays 100. Heights come out even, 75 becoming 76, and never
// below 2, where 4000x10 would scale to 0.4.
TEST(DetectCommand, MeasuringSize) {
  EXPECT_EQ(measure_size(1920, 1080), (MeasureSize{160, 90}));
  EXPECT_EQ(measure_size(1280, 720), (MeasureSize{160, 90}));
  EXPECT_EQ(measure_size(100, 75), (MeasureSize{100, 76}));
  EXPECT_EQ(measure_size(4000, 10), (MeasureSize{160, 2}));
}

// Lines as ffmpeg 5.1 writes them while it decodes for detection.
TEST(DecodeLog, FactsAndFramesFromTheDecodesOwnLog) {
  // One log reads all the lines in order, because the time base and a frame still waiting for its
  // colour line carry over from earlier lines.
  DecodeLog log;
  const std::string at = "[Parsed_showinfo_1 @ 0x1] ";
  // Each line is paired with what read must return for it, {} meaning no frame yet. Times come
  // from pts and the time base, not from the rounded pts_time: 1001/12800 is 0.078203125, printed
  // as 0.0782. The 0/0 of "config out" must not replace the 1/12800 read before it.
  const std::vector<std::pair<std::string, std::optional<DecodedFrame>>> lines = {
      {"Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'clip, image2_pipe.mp4':", {}},
      {"  Duration: 01:02:03.45, start: 0.000000, bitrate: 249 kb/s", {}},
      // A frame before the time base is known has no time yet.
      {at + "n:   0 pts:    512 pts_time:0.04 pos: 48 fmt:yuv420p sar:1/1 s:1280x720 i:P", {}},
      {at + "color_range:tv color_space:unknown color_primaries:unknown color_trc:unknown", {}},
      {at + "config in time_base: 1/12800, frame_rate: 25/1", {}},
      {at + "config out time_base: 0/0, frame_rate: 0/0", {}},
      // A frame ends with its colour line, side data between.
      {at + "n:   1 pts:    512 pts_time:0.04 pos: 48 fmt:yuv420p sar:1/1 s:1280x720 i:P iskey:1", {}},
      {at + "  side data - User Data Unregistered:", {}},
      {at + "UUID=dc45e9bd-e6d9-48b7-962c-d820d923eeef", {}},
      {at + "color_range:tv color_space:bt709 color_primaries:bt709 color_trc:bt709", DecodedFrame{0.04, 1280, 720, false}},
      {at + "n:2 pts:1001 pts_time:0.0782 pos:-1 fmt:yuvj420p sar:1/1 s:100x75 i:P", {}},
      {at + "color_range:pc color_space:unknown", DecodedFrame{1001 / 12800.0, 100, 75, true}},
      {at + "n:3 pts:1501 pts_time:0.1173 pos:-1 fmt:yuv420p sar:1/1 s:100x75 i:P", {}},
      {at + "color_range:unknown color_space:unknown", DecodedFrame{1501 / 12800.0, 100, 75, false}},
      {at + "color_range:pc color_space:unknown", {}},  // no frame of its own
      {"frame=  10 fps=0.0 q=-0.0 size=N/A time=00:00:00.40 bitrate=N/A", {}},
      {"[silencedetect @ 0x2] silence_start: 2.5", {}},
  };
  for (const auto& [line, frame] : lines) {
    SCOPED_TRACE(line);
    EXPECT_EQ(log.read(line), frame);
    // Judged from the line alone, so it is true for showinfo's config and side data lines too, not
    // just for those that complete a frame.
    EXPECT_EQ(DecodeLog::is_frame_info(line), line.find("showinfo") != std::string::npos);
  }
  // 1 * 3600 + 2 * 60 + 3.45 seconds.
  EXPECT_DOUBLE_EQ(log.duration(), 3723.45);
  EXPECT_FALSE(log.input_is_image());  // a file name that looks like a reader's is none
  EXPECT_FALSE(log.no_moving_picture());
}

TEST(DecodeLog, WhatHoldsNoMovingPicture) {
  const struct {
    std::string line;
    bool image, no_picture;
  } cases[] = {
      {"Input #0, png_pipe, from 'still.png':", true, false},
      {"Input #0, image2, from 'frame%03d.jpg':", true, false},
      {"Input #0, matroska,webm, from 'a.mkv':", false, false},
      {"Stream map '0:V:0' matches no streams.", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // A fresh log for each row, so that nothing read for an earlier row can set a flag here.
    DecodeLog log;
    log.read(c.line);
    EXPECT_EQ(log.input_is_image(), c.image);
    EXPECT_EQ(log.no_moving_picture(), c.no_picture);
    EXPECT_EQ(log.duration(), 0.0);
  }
  // A length given as N/A reads as 0.0, the same value as when no Duration line was seen.
  DecodeLog unknown_length;
  unknown_length.read("  Duration: N/A, bitrate: N/A");
  EXPECT_EQ(unknown_length.duration(), 0.0);
}

}  // namespace
}  // namespace vidprune
