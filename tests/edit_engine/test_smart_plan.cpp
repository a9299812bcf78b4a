// Smart rendering's pure parts: where a stream may be cut, which pieces are
// copied or encoded, which frames the rules keep, and the encoder settings
// read back from an x264 stream.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "edit_engine/keyframe_index.h"
#include "edit_engine/smart_plan.h"
#include "edit_engine/x264_settings.h"

namespace vidprune {

bool operator==(const Piece& a, const Piece& b) {
  return a.copy == b.copy && a.first == b.first && a.end == b.end && a.kept == b.kept;
}
std::ostream& operator<<(std::ostream& os, const FrameSpan& s) { return os << "[" << s.begin << "," << s.end << ")"; }
std::ostream& operator<<(std::ostream& os, const Piece& p) {
  os << (p.copy ? "copy " : "encode ") << p.first << ".." << p.end << " keeps";
  for (const FrameSpan& s : p.kept) os << " " << s;
  return os;
}

namespace {

Piece copy(std::int64_t first, std::int64_t end) { return {true, first, end, {{first, end}}}; }
Piece encode(std::int64_t first, std::int64_t end, std::vector<FrameSpan> kept) { return {false, first, end, kept}; }

struct PlanCase {
  const char* name;
  std::vector<std::int64_t> cuts;
  std::int64_t frames;
  std::vector<FrameSpan> kept;
  std::optional<std::vector<Piece>> pieces;  // none: the full re-encode
};

// 300 frames, a cut point every 50 unless the case says otherwise.
const std::vector<std::int64_t> every50 = {0, 50, 100, 150, 200, 250};

class PlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanTest, Pieces) {
  const PlanCase& c = GetParam();
  const std::optional<SmartPlan> plan = plan_pieces(c.cuts, c.frames, c.kept);
  ASSERT_EQ(plan.has_value(), c.pieces.has_value());
  if (!plan) return;
  EXPECT_EQ(plan->pieces, *c.pieces);
  std::int64_t kept = 0, decoded = 0;
  for (const FrameSpan& s : c.kept) kept += s.end - s.begin;
  for (const Piece& p : *c.pieces) decoded += p.copy ? 0 : p.end - p.first;
  EXPECT_EQ(plan->frames, kept);
  EXPECT_EQ(plan->decoded_frames, decoded);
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
        PlanCase{"UnevenGroups", {0, 7, 30}, 40, {{0, 30}, {31, 40}}, {{copy(0, 30), encode(30, 40, {{31, 40}})}}},
        PlanCase{"FewFramesKeptOfAnEncodedGroupRunsTheFullJob", every50, 300, {{120, 130}}, std::nullopt},
        PlanCase{"EveryGroupTouchedRunsTheFullJob", every50, 300,
                 {{0, 10}, {11, 60}, {61, 110}, {111, 160}, {161, 210}, {211, 260}, {261, 300}}, std::nullopt},
        PlanCase{"TooMuchEncodedRunsTheFullJob", every50, 300, {{0, 25}, {75, 125}, {175, 225}}, std::nullopt},
        PlanCase{"StreamNotStartingAtACutPoint", {10, 50}, 100, {{0, 100}}, std::nullopt},
        PlanCase{"NoCutPoints", {}, 100, {{0, 100}}, std::nullopt},
        PlanCase{"NothingKept", every50, 300, {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct CutCase {
  const char* name;
  std::vector<VideoPacket> packets;  // decode order
  std::vector<std::int64_t> cuts;
};

class CutPointTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutPointTest, Found) { EXPECT_EQ(find_cut_points(GetParam().packets), GetParam().cuts); }

INSTANTIATE_TEST_SUITE_P(
    SmartPlan, CutPointTest,
    ::testing::Values(
        // I P B B | I P B B, closed groups: both keyframes start one.
        CutCase{"ClosedGroupsWithBFrames",
                {{0, true}, {3, false}, {1, false}, {2, false}, {4, true}, {7, false}, {5, false}, {6, false}},
                {0, 4}},
        // The second keyframe has leading pictures (5, 6 show before 7 but
        // come after it): decoding from it alone would lose them.
        CutCase{"KeyframeWithLeadingPictures",
                {{0, true}, {2, false}, {1, false}, {3, false}, {7, true}, {5, false}, {4, false}, {6, false}},
                {0}},
        // A keyframe that displays before a frame decoded ahead of it.
        CutCase{"KeyframeShownBeforeAnEarlierPacket",
                {{0, true}, {3, false}, {2, true}, {1, false}},
                {0}},
        CutCase{"NoKeyframeFirst", {{0, false}, {1, true}, {2, false}}, {1}},
        CutCase{"TimestampsNeedNotStartAtZero", {{512, true}, {1024, false}, {1536, true}}, {0, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

KeyframeIndex index_at_25fps(int frames) {
  KeyframeIndex ix;
  ix.tb_num = 1;
  ix.tb_den = 12800;
  ix.rate_num = 25;
  for (int i = 0; i < frames; ++i) ix.frame_pts.push_back(512 * i);
  return ix;
}

TEST(SmartFrames, ConstantRateAllowsOneTickOfRounding) {
  KeyframeIndex ix = index_at_25fps(10);
  EXPECT_TRUE(has_constant_rate(ix));
  ix.frame_pts[5] += 1;
  EXPECT_TRUE(has_constant_rate(ix));
  ix.frame_pts[5] += 1;
  EXPECT_FALSE(has_constant_rate(ix));
  ix = index_at_25fps(10);
  for (auto& p : ix.frame_pts) p += 512;  // an edit list that starts late
  EXPECT_FALSE(has_constant_rate(ix));
}

// What ffmpeg's libx264 writes with its defaults and a 2 s keyframe distance.
const std::string defaults =
    "cabac=1 ref=3 deblock=1:0:0 analyse=0x3:0x113 me=hex subme=7 psy=1 psy_rd=1.00:0.00 mixed_ref=1 "
    "me_range=16 chroma_me=1 trellis=1 8x8dct=1 cqm=0 deadzone=21,11 fast_pskip=1 chroma_qp_offset=-2 "
    "threads=2 lookahead_threads=1 sliced_threads=0 nr=0 decimate=1 interlaced=0 bluray_compat=0 "
    "constrained_intra=0 bframes=3 b_pyramid=2 b_adapt=1 b_bias=0 direct=1 weightb=1 open_gop=0 weightp=2 "
    "keyint=50 keyint_min=26 scenecut=0 intra_refresh=0 rc_lookahead=40 rc=crf mbtree=1 crf=23.0 qcomp=0.60 "
    "qpmin=0 qpmax=69 qpstep=4 ip_ratio=1.40 aq=1:1.00";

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
           {"interlaced=0", "interlaced=tff"},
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
}

}  // namespace
}  // namespace vidprune
