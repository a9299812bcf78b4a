#include "edit_engine/rules/time_ranges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace vidprune {

// Found by GoogleTest through the type's namespace, for readable failures.
void PrintTo(const TimeRange& r, std::ostream* os) { *os << "(" << r.start << ", " << r.end << ")"; }

namespace {

using Ranges = std::vector<TimeRange>;

TEST(NormalizeRanges, Table) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  const struct {
    Ranges in;
    Ranges out;
  } cases[] = {
      {{}, {}},
      {{{5, 2}}, {{2, 5}}},
      {{{-3, 2}}, {{0, 2}}},
      {{{8, 15}}, {{8, 10}}},
      {{{-5, 15}}, {{0, 10}}},
      {{{12, 15}}, {}},
      {{{-2, -1}}, {}},
      {{{3, 3}, {3, 3.0000000005}}, {}},
      {{{1, 3}, {2, 5}}, {{1, 5}}},
      {{{1, 3}, {3, 4}}, {{1, 4}}},
      {{{1, 3}, {3.0000000005, 4}}, {{1, 4}}},
      {{{1, 3}, {3.001, 4}}, {{1, 3}, {3.001, 4}}},
      {{{1, 5}, {2, 3}}, {{1, 5}}},
      {{{6, 7}, {1, 4}, {1, 2}}, {{1, 4}, {6, 7}}},
      {{{4, 1}, {9, 6}, {4, 5}}, {{1, 5}, {6, 9}}},  // reversed pairs merge after swapping
      {{{1, 2}, {nan, 5}, {7, nan}}, {{1, 2}}},      // a NaN end names no stretch
      {{{-inf, 1}, {9, inf}}, {{0, 1}, {9, 10}}},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_ranges(c.in, 10), c.out);
}

TEST(NormalizeRanges, ZeroLengthVideoLeavesNothing) {
  const Ranges in = {{0, 1}, {-1, 5}, {2, 3}};
  EXPECT_TRUE(normalize_ranges(in, 0).empty());
}

TEST(ComplementRanges, Table) {
  const struct {
    Ranges in;
    Ranges out;
  } cases[] = {
      {{{2, 5}}, {{0, 2}, {5, 10}}},
      {{{0, 5}}, {{5, 10}}},
      {{{2, 5}, {7, 10}}, {{0, 2}, {5, 7}}},
      {{{0, 10}}, {}},
      {{}, {{0, 10}}},
      {{{1e-10, 10}}, {{0, 1e-10}}},  // no tolerance: a tiny keep stretch stays
  };
  for (const auto& c : cases) EXPECT_EQ(complement_ranges(c.in, 10), c.out);
}

// On random input the normalised form holds and, with its complement, tiles
// [0, T] exactly: every point is either deleted or kept, never both.
TEST(RangeAlgebra, RandomInputGivesNormalFormAndExactTiling) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> instant(-20.0, 120.0);
  std::uniform_int_distribution<int> count(0, 30);
  constexpr double total = 100;
  for (int round = 0; round < 2000; ++round) {
    Ranges in(static_cast<std::size_t>(count(rng)));
    for (TimeRange& r : in) r = {instant(rng), instant(rng)};
    const Ranges del = normalize_ranges(in, total);
    for (std::size_t i = 0; i < del.size(); ++i) {
      ASSERT_GE(del[i].start, 0);
      ASSERT_LE(del[i].end, total);
      ASSERT_GE(del[i].end - del[i].start, 1e-9);
      if (i > 0) {
        ASSERT_GT(del[i].start - del[i - 1].end, 1e-9);
      }
    }
    // Every input pair that reaches into [0, T] is covered by one merged pair.
    for (TimeRange r : in) {
      if (r.start > r.end) std::swap(r.start, r.end);
      const double s = std::clamp(r.start, 0.0, total), e = std::clamp(r.end, 0.0, total);
      if (e - s < 1e-9) continue;
      const bool covered = std::any_of(del.begin(), del.end(), [&](const TimeRange& d) {
        return d.start <= s && e <= d.end;
      });
      ASSERT_TRUE(covered) << s << ".." << e;
    }
    const Ranges keep = complement_ranges(del, total);
    Ranges all = del;
    all.insert(all.end(), keep.begin(), keep.end());
    std::sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.start < b.start; });
    double cursor = 0;
    for (const TimeRange& r : all) {
      ASSERT_EQ(r.start, cursor);
      cursor = r.end;
    }
    ASSERT_EQ(cursor, total);
  }
}

}  // namespace
}  // namespace vidprune
