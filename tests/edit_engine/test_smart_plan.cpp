// Smart rendering's pure parts: where a stream may be cut, which pieces are
// copied or encoded, which frames the rules keep, and the encoder settings
// read back from an x264 stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "edit_engine/smart/keyframe_index.h"
#include "edit_engine/smart/smart_plan.h"
#include "edit_engine/smart/x264_settings.h"

namespace vidprune {

// The comparison and the printers stand outside the unnamed namespace because GoogleTest and
// std::vector find them by argument-dependent lookup, which searches the namespace of Piece and
// would miss them inside the unnamed one.
bool operator==(const Piece& a, const Piece& b) {
  return a.copy == b.copy && a.first == b.first && a.end == b.end && a.kept == b.kept;
}
std::ostream& operator<<(std::ostream& os, const FrameSpan& s) { return os << "[" << s.begin << "," << s.end << ")"; }
// A failed comparison prints pieces in this form, for example "encode 50..100 keeps [50,55)
// [65,100)".
std::ostream& operator<<(std::ostream& os, const Piece& p) {
  os << (p.copy ? "copy " : "encode ") << p.first << ".." << p.end << " keeps";
  for (const FrameSpan& s : p.kept) os << " " << s;
  return os;
}

namespace {

// A copied piece keeps all it spans, so its one kept span equals first..end.
Piece copy(std::int64_t first, std::int64_t end) { return {true, first, end, {{first, end}}}; }
// Here first..end is the stretch of whole groups the piece is taken from, and kept lists the
// frames that survive. encode(50, 100, {{50, 55}, {65, 100}}) reads 50 frames and writes 5 + 35 =
// 40.
Piece encode(std::int64_t first, std::int64_t end, std::vector<FrameSpan> kept) { return {false, first, end, kept}; }

struct PlanCase {
  // The name also becomes part of the GoogleTest test name, so it has to be unique in its table
  // and made of letters and digits.
  const char* name;
  SplitPoints splits;
  std::int64_t frames;
  std::vector<FrameSpan> kept;
  std::optional<std::vector<Piece>> pieces;  // none: the full re-encode
};

// Closed groups from each cut point to the next whose packets give frames
// in display order only as a whole (many B-frames).
SplitPoints whole_groups(std::vector<std::int64_t> cuts, std::int64_t frames) {
  SplitPoints splits{cuts, {}};
  // A group ends where the next one starts, so the cuts after the first are copy ends, and the
  // frame count closes the last group. Cuts {0, 7, 30} in 40 frames give copy ends {7, 30, 40}.
  for (std::size_t i = 1; i < cuts.size(); ++i) splits.copy_ends.push_back(cuts[i]);
  splits.copy_ends.push_back(frames);
  return splits;
}

// 300 frames, a cut point every 50.
const SplitPoints every50 = whole_groups({0, 50, 100, 150, 200, 250}, 300);

// The same groups made of runs of 4 frames (I/P then B-frames), each run
// complete in display order once its packets are in.
SplitPoints every50_runs_of_4() {
  SplitPoints splits = every50;
  // The group ends inherited from every50 are pushed again below; without this they would appear
  // twice.
  splits.copy_ends.clear();
  // The runs from cut point 50 end at 54, 58, ..., 98. Since 50 is no multiple of 4, the group's
  // own end at 100 is not reached here and comes from the second loop.
  for (std::int64_t g = 0; g < 300; g += 50)
    for (std::int64_t e = g + 4; e < g + 50; e += 4) splits.copy_ends.push_back(e);
  for (std::int64_t g = 50; g <= 300; g += 50) splits.copy_ends.push_back(g);
  // The group ends were appended after all the run ends, and copy ends are listed in ascending
  // order.
  std::sort(splits.copy_ends.begin(), splits.copy_ends.end());
  return splits;
}

class PlanTest : public ::testing::TestWithParam<PlanCase> {};

// An untouched group is copied, and a touched one is encoded from its cut point on, since decoding
// can start nowhere else. Touched neighbours join into one encode unless a copy lies between them.
// With runs of 4 and frames 57..64 dropped, the copy goes on to 54, the last copy end before the
// cut; the encode still starts at 50 but keeps just 54..56 and 65..99.
TEST_P(PlanTest, Pieces) {
  const PlanCase& c = GetParam();
  const std::optional<SmartPlan> plan = plan_pieces(c.splits, c.frames, c.kept);
  // An empty optional stands for the full job, so plan and expectation must agree on that before
  // either is dereferenced.
  ASSERT_EQ(plan.has_value(), c.pieces.has_value());
  if (!plan) return;
  EXPECT_EQ(plan->pieces, *c.pieces);
  std::int64_t kept = 0, encoded = 0;
  for (const FrameSpan& s : c.kept) kept += s.end - s.begin;
  // Both totals come from the table and not from the plan under test. With {0, 55} and {65, 300}
  // kept, 290 frames remain and 40 of them are encoded.
  for (const Piece& p : *c.pieces) encoded += p.copy ? 0 : p.kept_frames();
  EXPECT_EQ(plan->frames, kept);
  EXPECT_EQ(plan->encoded_frames, encoded);
}

INSTANTIATE_TEST_SUITE_P(
    SmartPlan, PlanTest,
    ::testing::Values(
        PlanCase{"NothingCutIsOneCopy", every50, 300, {{0, 300}}, {{copy(0, 300)}}},
        PlanCase{"RangeInsideOneGroup", every50, 300, {{0, 55}, {65, 300}},
                 {{copy(0, 50), encode(50, 100, {{50, 55}, {65, 100}}), copy(100, 300)}}},
        PlanCase{"RangeOnKeyframesCopiesOnly", every50, 300, {{0, 100}, {150, 300}},
                 {{copy(0, 100), copy(150, 300)}}},
        PlanCase{"RangeOneFrameOutsideKeyframes", every50, 300, {{0, 99}, {151, 300}},
                 {{copy(0, 50), encode(50, 100, {{50, 99}}), encode(150, 200, {{151, 200}}), copy(200, 300)}}},
        PlanCase{"RangeAcrossSeveralGroupsJoinsNeighbouringEncodes", every50, 300, {{0, 60}, {140, 300}},
                 {{copy(0, 50), encode(50, 150, {{50, 60}, {140, 150}}), copy(150, 300)}}},
        PlanCase{"SingleFramesOnAndBeforeAKeyframe", every50, 300, {{0, 49}, {51, 300}},
                 {{encode(0, 100, {{0, 49}, {51, 100}}), copy(100, 300)}}},
        PlanCase{"FirstFrameDropped", every50, 300, {{1, 300}}, {{encode(0, 50, {{1, 50}}), copy(50, 300)}}},
        PlanCase{"TailOfTheLastGroup", every50, 300, {{0, 290}}, {{copy(0, 250), encode(250, 300, {{250, 290}})}}},
        PlanCase{"FewFramesOfTheLastGroupKept", every50, 300, {{0, 250}, {270, 280}},
                 {{copy(0, 250), encode(250, 300, {{270, 280}})}}},
        PlanCase{"UnevenGroups", whole_groups({0, 7, 30}, 40), 40, {{0, 30}, {31, 40}}, {{copy(0, 30), encode(30, 40, {{31, 40}})}}},
        PlanCase{"FewFramesKeptOfAnEncodedGroup", every50, 300, {{120, 130}}, {{encode(100, 150, {{120, 130}})}}},
        PlanCase{"EveryGroupTouchedIsOneEncode", every50, 300,
                 {{0, 10}, {11, 60}, {61, 110}, {111, 160}, {161, 210}, {211, 260}, {261, 300}},
                 {{encode(0, 300, {{0, 10}, {11, 60}, {61, 110}, {111, 160}, {161, 210}, {211, 260}, {261, 300}})}}},
        PlanCase{"NoGroupWhole", every50, 300, {{0, 25}, {75, 125}, {175, 225}},
                 {{encode(0, 250, {{0, 25}, {75, 125}, {175, 225}})}}},
        PlanCase{"StreamNotStartingAtACutPoint", whole_groups({10, 50}, 100), 100, {{0, 100}}, std::nullopt},
        PlanCase{"NoCutPoints", SplitPoints{}, 100, {{0, 100}}, std::nullopt},
        PlanCase{"NothingKept", every50, 300, {}, std::nullopt},
        // A touched group copies its kept head up to the last copy end in it.
        PlanCase{"TouchedGroupCopiesItsHead", every50_runs_of_4(), 300, {{0, 57}, {65, 300}},
                 {{copy(0, 54), encode(50, 100, {{54, 57}, {65, 100}}), copy(100, 300)}}},
        PlanCase{"HeadEndingOnACopyEndNeedsNoEncode", every50_runs_of_4(), 300, {{0, 58}, {100, 300}},
                 {{copy(0, 58), copy(100, 300)}}},
        PlanCase{"HeadShorterThanOneRunIsEncoded", every50_runs_of_4(), 300, {{0, 52}, {60, 300}},
                 {{copy(0, 50), encode(50, 100, {{50, 52}, {60, 100}}), copy(100, 300)}}},
        PlanCase{"GroupWithoutItsHeadIsEncoded", every50_runs_of_4(), 300, {{0, 50}, {58, 300}},
                 {{copy(0, 50), encode(50, 100, {{58, 100}}), copy(100, 300)}}},
        PlanCase{"EncodedTailThenTheNextGroupsHead", every50_runs_of_4(), 300, {{0, 89}, {91, 139}, {141, 300}},
                 {{copy(0, 86), encode(50, 100, {{86, 89}, {91, 100}}), copy(100, 136),
                   encode(100, 150, {{136, 139}, {141, 150}}), copy(150, 300)}}},
        // A frame dropped late in every group: the copied heads make it worth it.
        PlanCase{"SingleFramesLateInEveryGroup", every50_runs_of_4(), 300,
                 {{0, 45}, {46, 95}, {96, 145}, {146, 195}, {196, 245}, {246, 295}, {296, 300}},
                 {{copy(0, 44), encode(0, 50, {{44, 45}, {46, 50}}), copy(50, 94), encode(50, 100, {{94, 95}, {96, 100}}),
                   copy(100, 144), encode(100, 150, {{144, 145}, {146, 150}}), copy(150, 194),
                   encode(150, 200, {{194, 195}, {196, 200}}), copy(200, 244), encode(200, 250, {{244, 245}, {246, 250}}),
                   copy(250, 294), encode(250, 300, {{294, 295}, {296, 300}})}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SplitCase {
  const char* name;
  // Each packet is its presentation timestamp and whether it is a keyframe.
  std::vector<VideoPacket> packets;  // decode order
  std::vector<std::int64_t> cuts;
  std::vector<std::int64_t> copy_ends;
};

class SplitPointTest : public ::testing::TestWithParam<SplitCase> {};

// Results are positions in display order, not timestamps: 512, 1024, 1536 are frames 0, 1, 2. A
// copy may end at n when the first n packets decoded are exactly the first n frames shown. For 0,
// 3, 1, 2 that holds after one packet and again after four. A cut point is a keyframe that starts
// at such a place, or at the very beginning, and is shown before all packets that follow it.
TEST_P(SplitPointTest, Found) {
  const SplitPoints found = find_split_points(GetParam().packets);
  EXPECT_EQ(found.cut_points, GetParam().cuts);
  EXPECT_EQ(found.copy_ends, GetParam().copy_ends);
}

INSTANTIATE_TEST_SUITE_P(
    SmartPlan, SplitPointTest,
    ::testing::Values(
        // I P B B | I P B B, closed groups: both keyframes start one; a copy
        // may end after an I or P that nothing decoded earlier follows.
        SplitCase{"ClosedGroupsWithBFrames",
                  {{0, true}, {3, false}, {1, false}, {2, false}, {4, true}, {7, false}, {5, false}, {6, false}},
                  {0, 4},
                  {1, 4, 5, 8}},
        // The second keyframe has leading pictures (5, 6 show before 7 but
        // come after it): decoding from it alone would lose them.
        SplitCase{"KeyframeWithLeadingPictures",
                  {{0, true}, {2, false}, {1, false}, {3, false}, {7, true}, {5, false}, {4, false}, {6, false}},
                  {0},
                  {1, 3, 4, 8}},
        // A keyframe that displays before a frame decoded ahead of it.
        SplitCase{"KeyframeShownBeforeAnEarlierPacket", {{0, true}, {3, false}, {2, true}, {1, false}}, {0}, {1, 4}},
        SplitCase{"NoKeyframeFirst", {{0, false}, {1, true}, {2, false}}, {1}, {1, 2, 3}},
        SplitCase{"TimestampsNeedNotStartAtZero", {{512, true}, {1024, false}, {1536, true}}, {0, 2}, {1, 2, 3}},
        SplitCase{"NoPackets", {}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// What ffmpeg's libx264 writes with its defaults and a 2 s keyframe distance.
const std::string defaults =
    "cabac=1 ref=3 deblock=1:0:0 analyse=0x3:0x113 me=hex subme=7 psy=1 psy_rd=1.00:0.00 mixed_ref=1 "
    "me_range=16 chroma_me=1 trellis=1 8x8dct=1 cqm=0 deadzone=21,11 fast_pskip=1 chroma_qp_offset=-2 "
    "threads=2 lookahead_threads=1 sliced_threads=0 nr=0 decimate=1 interlaced=0 bluray_compat=0 "
    "constrained_intra=0 bframes=3 b_pyramid=2 b_adapt=1 b_bias=0 direct=1 weightb=1 open_gop=0 weightp=2 "
    "keyint=50 keyint_min=26 scenecut=0 intra_refresh=0 rc_lookahead=40 rc=crf mbtree=1 crf=23.0 qcomp=0.60 "
    "qpmin=0 qpmax=69 qpstep=4 ip_ratio=1.40 aq=1:1.00";

// The note and the parameter string differ in more than spelling. A colon separates parameters, so
// colons inside a value turn into commas (psy_rd) or the value is split into two parameters (aq).
// The leading 1 of deblock is an on switch and is dropped, and direct=1 becomes a name. Some keys,
// such as threads, analyse and rc, are left out of the result.
TEST(X264Settings, DefaultsBecomeParameters) {
  EXPECT_EQ(x264_params_for(defaults),
            "cabac=1:ref=3:deblock=0,0:me=hex:subme=7:psy=1:psy-rd=1.00,0.00:mixed-refs=1:merange=16:"
            "chroma-me=1:trellis=1:8x8dct=1:deadzone-inter=21:deadzone-intra=11:fast-pskip=1:"
            "sliced-threads=0:nr=0:dct-decimate=1:bluray-compat=0:constrained-intra=0:bframes=3:"
            "b-pyramid=2:b-adapt=1:b-bias=0:direct=spatial:weightb=1:weightp=2:keyint=50:min-keyint=26:"
            "scenecut=0:rc-lookahead=40:mbtree=1:crf=23.0:qcomp=0.60:qpmin=0:qpmax=69:qpstep=4:ipratio=1.40:"
            "aq-mode=1:aq-strength=1.00");
}

TEST(X264Settings, WhatCannotBeReproducedIsRefused) {
  const auto with = [](const std::string& from, const std::string& to) {
    std::string text = defaults;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  EXPECT_NE(x264_params_for(with("deblock=1:0:0", "deblock=0:0:0")).value_or("").find(":deblock=0:"),
            std::string::npos);
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"open_gop=0", "open_gop=1"},
           {"cqm=0", "cqm=2"},
           {"intra_refresh=0", "intra_refresh=1"},
           {"nr=0", "mystery=3"},
           {"direct=1", "direct=7"},
           {"deblock=1:0:0", "deblock=1:0"},
           {"ref=3", "ref=3:4"},
       })
    EXPECT_EQ(x264_params_for(with(from, to)), std::nullopt) << to;
  EXPECT_EQ(x264_params_for(""), std::nullopt);
  // The field order is the stream's own, given apart from the note's settings.
  EXPECT_EQ(x264_params_for(with("interlaced=0", "interlaced=tff")), x264_params_for(defaults));
}

TEST(SmartX264, OptionsAreReadFromTheNoteInAPacket) {
  using namespace std::string_literals;
  // The s suffix keeps the zero byte in the string. That byte ends the note, and a note without it
  // counts as cut off.
  const std::string note = "x264 - core 164 r3095 - H.264/MPEG-4 AVC codec - options: cabac=1 ref=3\0"s;
  const struct {
    // Packets contain zero bytes, so these are std::string literals with a known length; a plain C
    // string would end at the first zero.
    std::string packet;
    std::optional<std::string> options;
  } cases[] = {
      {"\0\0\1\6\5"s + note + "\x80\0\0\1\x65slice"s, "cabac=1 ref=3"},
      {"\0\0\1\x65no note, just a slice"s, std::nullopt},
      {"x264 - core 164 - options: cabac=1 ref=3"s, std::nullopt},  // cut off before its end
      {"options: cabac=1\0 without the encoder's name"s, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(x264_options_in(c.packet), c.options) << c.packet;
}

// Which way runs, by the cost of each: 1080p and tiny sources, one cut and a
// cut every group, 2 and 15 processors, open groups of pictures.
struct ChoiceCase {
  const char* name;
  std::int64_t frames, group, width, height;
  int processors;
  std::vector<FrameSpan> kept;
  const char* declined;  // "" where smart rendering runs
  bool open_groups = false;
  int sound_tracks = 0;  // at 30 fps for as long as the picture
};

// A stream of closed groups of `group` frames, runs of 4 frames each (I/P
// then B-frames); with open groups only frame 0 is a cut point, every
// group's start a keyframe.
KeyframeIndex index_of(const ChoiceCase& c) {
  KeyframeIndex ix;
  ix.frame_pts.resize(static_cast<std::size_t>(c.frames));
  for (std::int64_t g = 0; g < c.frames; g += c.group) {
    ix.key_frames.push_back(g);
    if (g == 0 || !c.open_groups) ix.splits.cut_points.push_back(g);
  }
  for (std::int64_t e = 4; e < c.frames; e += 4) ix.splits.copy_ends.push_back(e);
  ix.splits.copy_ends.push_back(c.frames);
  return ix;
}

// Keeps everything but `length` frames at `every` frames from `first` on.
std::vector<FrameSpan> cut_every(std::int64_t frames, std::int64_t first, std::int64_t every, std::int64_t length) {
  std::vector<FrameSpan> kept;
  std::int64_t at = 0;
  for (std::int64_t cut = first; cut < frames; cut += every) {
    kept.push_back({at, cut});
    at = std::min(cut + length, frames);
  }
  if (at < frames) kept.push_back({at, frames});
  return kept;
}

class ChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChoiceTest, TakesTheFasterWay) {
  const ChoiceCase& c = GetParam();
  const KeyframeIndex ix = index_of(c);
  const RenderMachine machine{c.width * c.height, c.processors, static_cast<double>(c.frames) / 30, c.sound_tracks};
  const PlanChoice choice = choose_plan(ix, c.kept, machine);
  EXPECT_EQ(choice.declined, c.declined);
  EXPECT_EQ(choice.plan.has_value(), std::string(c.declined).empty());
  // A declined plan is expected to lose by more than the allowance.
  const std::optional<SmartPlan> plan = plan_pieces(ix.splits, c.frames, c.kept);
  ASSERT_TRUE(plan);
  const double full = full_job_seconds(c.frames, plan->frames, machine);
  if (!choice.plan) {
    EXPECT_GT(smart_seconds(*plan, machine), full + (full < SHORT_JOB_SECONDS ? SMART_SLOWER_SECONDS : 0.0));
  }
  // Asked for by name, smart rendering runs wherever it can.
  EXPECT_TRUE(choose_plan(ix, c.kept, machine, true).plan);
}

const std::int64_t TEN_MINUTES = 18000;  // at 30 fps

INSTANTIATE_TEST_SUITE_P(
    SmartPlan, ChoiceTest,
    ::testing::Values(
        ChoiceCase{"OneCutOutOfTenMinutesOn15", TEN_MINUTES, 60, 1920, 1080, 15, cut_every(TEN_MINUTES, 9009, TEN_MINUTES, 12), ""},
        ChoiceCase{"OneCutOutOfTenMinutesOn2", TEN_MINUTES, 60, 1920, 1080, 2, cut_every(TEN_MINUTES, 9009, TEN_MINUTES, 12), ""},
        // A few frames out of every group: the full job decodes and encodes
        // each frame once, smart rendering starts a run for every group.
        ChoiceCase{"ACutInEveryGroupOn15", TEN_MINUTES, 60, 1920, 1080, 15, cut_every(TEN_MINUTES, 9, 60, 6),
                   "切点太密，完整重编码更快"},
        ChoiceCase{"ACutInEveryGroupSmallPictures", TEN_MINUTES, 60, 320, 240, 2, cut_every(TEN_MINUTES, 9, 60, 6),
                   "切点太密，完整重编码更快"},
        // Encoding weighs more on fewer processors: a cut every 10 groups.
        ChoiceCase{"ACutEveryTenGroupsOn2", TEN_MINUTES, 60, 1920, 1080, 2, cut_every(TEN_MINUTES, 9, 600, 6), ""},
        // Two sound tracks encoded whole (a cut every 2 s) weigh less than
        // the frames the copies spare.
        ChoiceCase{"ACutInEveryGroupOn2WithTwoSoundTracks", TEN_MINUTES, 60, 1920, 1080, 2,
                   cut_every(TEN_MINUTES, 9, 60, 6), "", false, 2},
        // Two seconds of 1080p: the smart run's own steps may outweigh the
        // re-encode on 15 processors, but by less than a second, so the
        // copied frames stay exact.
        ChoiceCase{"TinyClipOn15", 60, 60, 1920, 1080, 15, cut_every(60, 30, 60, 12), ""},
        ChoiceCase{"TinyClipOn2", 60, 60, 1920, 1080, 2, cut_every(60, 30, 60, 12), "", false, 1},
        // Small pictures, a cut every 2 s over a minute: a run for every
        // group loses by more than the allowance.
        ChoiceCase{"ACutInEveryGroupOfAMinute", 1800, 60, 320, 240, 15, cut_every(1800, 9, 60, 6),
                   "切点太密，完整重编码更快"},
        // Open groups: every frame after the first copy is encoded again,
        // which pays off only where the copy is long.
        ChoiceCase{"OpenGroupsCutNearTheStart", TEN_MINUTES, 60, 1920, 1080, 15, cut_every(TEN_MINUTES, 9, TEN_MINUTES, 12),
                   "开放式 GOP，只有开头的关键帧能切开，完整重编码更快", true},
        ChoiceCase{"OpenGroupsCutInTheMiddle", TEN_MINUTES, 60, 1920, 1080, 15,
                   cut_every(TEN_MINUTES, 9009, TEN_MINUTES, 12), "", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vidprune
