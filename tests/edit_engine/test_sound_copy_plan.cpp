// The plan of a copied sound track, without ffmpeg: which packets are
// copied, where each lands in the output, and what is encoded between them,
// for one cut, many cuts, a hole in the sound and stretches too short.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "edit_engine/smart/sound_copy_plan.h"

namespace vidprune {
namespace {

constexpr std::int64_t FRAME = 1024;

// AAC packets from the encoder's priming on, `count` frames, leaving out
// the ticks [hole_from, hole_to).
std::vector<SoundPacket> packets(std::int64_t count, std::int64_t hole_from = 0, std::int64_t hole_to = 0) {
  std::vector<SoundPacket> out;
  for (std::int64_t i = -1; i < count; ++i) {
    const std::int64_t pts = i * FRAME + (i * FRAME >= hole_from && hole_to > hole_from ? hole_to - hole_from : 0);
    out.push_back({pts, FRAME});
  }
  out.back().duration = FRAME / 3;  // the encoder's short last frame
  return out;
}

// The same as Matroska keeps them: each timestamp rounded to a millisecond
// (48 ticks at 48 kHz).
std::vector<SoundPacket> in_milliseconds(std::vector<SoundPacket> p) {
  for (SoundPacket& packet : p) {
    const std::int64_t end = (packet.pts + packet.duration + 24) / 48 * 48;
    packet.pts = (packet.pts + 24) / 48 * 48;
    packet.duration = end - packet.pts;
  }
  return p;
}

std::int64_t length(const std::vector<TickSpan>& spans) {
  std::int64_t n = 0;
  for (const TickSpan& s : spans) n += s.end - s.start;
  return n;
}

struct PlanCase {
  const char* name;
  std::vector<SoundPacket> packets;
  std::vector<TickSpan> pieces;
  int copies;  // copied runs; 0: no plan
  std::int64_t slack = 0;
};

class SoundCopyPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(SoundCopyPlanTest, CopiesWholeRunsOnTheGridNearTheirPlaceAndEncodesTheRest) {
  const PlanCase& c = GetParam();
  const auto plan = plan_sound_copy(c.packets, c.pieces, FRAME, c.slack);
  const std::vector<std::int64_t> laid = laid_packets(c.packets, FRAME, c.slack);
  if (c.copies == 0) {
    EXPECT_FALSE(plan);
    return;
  }
  ASSERT_TRUE(plan);
  const std::vector<SoundEntry>& e = *plan;
  ASSERT_EQ(e.size(), static_cast<std::size_t>(2 * c.copies + 1));
  // Where a source instant of a stretch lies in the output (the full job's cut).
  const auto exact = [&](std::int64_t t) {
    std::int64_t out = 0;
    for (const TickSpan& p : c.pieces) {
      if (t >= p.start && t < p.end) return out + t - p.start;
      out += p.end - p.start;
    }
    ADD_FAILURE() << "instant " << t << " outside the stretches";
    return std::int64_t{-1};
  };
  for (std::size_t i = 0; i < e.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    EXPECT_EQ(e[i].copy, i % 2 == 1);
    EXPECT_EQ(e[i].first_entry, i == 0);
    EXPECT_EQ(e[i].out % FRAME, 0);
    if (e[i].copy) {
      const std::int64_t first = laid[e[i].first];
      // Gapless whole frames (within the slack of their timestamps), each
      // inside one stretch, two frames from its ends.
      for (std::int64_t k = e[i].first; k < e[i].end; ++k) {
        EXPECT_LE(std::abs(c.packets[k].duration - FRAME), c.slack);
        EXPECT_LE(std::abs(c.packets[k].pts - (first + (k - e[i].first) * FRAME)), c.slack);
        EXPECT_EQ(laid[k], first + (k - e[i].first) * FRAME);
      }
      const std::int64_t last_end = laid[e[i].end - 1] + FRAME;
      bool inside = false;
      for (const TickSpan& p : c.pieces)
        inside = inside || (first >= p.start + 2 * FRAME && last_end <= p.end - 2 * FRAME);
      EXPECT_TRUE(inside);
      // On the output's grid within half a frame of its place, however many
      // cuts came before.
      EXPECT_LE(std::abs(e[i].out - exact(first)), FRAME / 2);
      EXPECT_EQ(e[i - 1].out + e[i - 1].packets * FRAME, e[i].out) << "the piece before ends where the copy begins";
    } else {
      const std::int64_t warm_up = i == 0 ? 0 : WARM_UP * FRAME;
      if (i + 1 < e.size()) {
        EXPECT_GE(e[i].packets, 2);
        EXPECT_EQ(length(e[i].content), warm_up + e[i].packets * FRAME + 2 * FRAME);
      } else {
        EXPECT_EQ(e[i].packets, 0);  // to the end
        EXPECT_EQ(e[i].out, e[i - 1].out + (e[i - 1].end - e[i - 1].first) * FRAME);
      }
      if (i > 0) {
        EXPECT_EQ(e[i].content.front().start + warm_up, laid[e[i - 1].end - 1] + FRAME);
      }
    }
  }
}

std::vector<TickSpan> every_second_cut(int cuts) {
  std::vector<TickSpan> pieces;
  for (int k = 0; k <= cuts; ++k) pieces.push_back({k * 48000 + (k > 0 ? 7001 : 0), (k + 1) * 48000});
  return pieces;
}

INSTANTIATE_TEST_SUITE_P(
    Plans, SoundCopyPlanTest,
    ::testing::Values(
        PlanCase{"OneCut", packets(500), {{0, 100000}, {150000, 500 * FRAME}}, 2},
        PlanCase{"OneCutWithALeadIn", packets(500), {{20000, 100000}, {150000, 500 * FRAME}}, 2},
        PlanCase{"TenCutsNeverAddUp", packets(11 * 48000 / FRAME + 2), every_second_cut(10), 11},
        PlanCase{"AHoleSplitsARun", packets(500, 200000, 230000), {{0, 520000}}, 2},
        PlanCase{"HoleAndCut", packets(500, 200000, 230000), {{0, 100000}, {150000, 520000}}, 3},
        PlanCase{"MillisecondTimestamps", in_milliseconds(packets(500)), {{0, 100000}, {150000, 500 * FRAME}}, 2, 47},
        // Read exactly, they are no gapless run.
        PlanCase{"MillisecondTimestampsReadExactly", in_milliseconds(packets(500)), {{0, 100000}, {150000, 500 * FRAME}},
                 0},
        PlanCase{"MillisecondsHoleAndCut", in_milliseconds(packets(500, 200000, 230000)),
                 {{0, 100000}, {150000, 520000}}, 3, 47},
        PlanCase{"StretchesTooShort", packets(100), {{0, 9000}, {20000, 30000}, {40000, 50000}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vidprune
