#pragma once
// Deletion ranges: cleaning, clamping, merging, and the stretches left to keep.
// Pure functions; safe from any thread.
#include <span>
#include <vector>

namespace vidprune {

struct TimeRange {
  double start = 0.0;
  double end = 0.0;
  bool operator==(const TimeRange&) const = default;
};

// Orders each pair, clamps it into [0, total], drops pairs shorter than 1e-9
// (and pairs with a NaN end), sorts and merges pairs that overlap, touch or
// lie within 1e-9 of each other. The result is ascending with gaps > 1e-9.
std::vector<TimeRange> normalize_ranges(std::span<const TimeRange> ranges, double total);

// The stretches of [0, total] that the ranges do not cover, in order. Expects
// ranges as normalize_ranges returns them for the same total.
std::vector<TimeRange> complement_ranges(std::span<const TimeRange> ranges, double total);

}  // namespace vidprune
