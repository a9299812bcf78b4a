#pragma once
// Deletion ranges: cleaning, clamping, merging, and the stretches left to keep.
#include <span>
#include <vector>

namespace vidprune {

struct TimeRange {
  double start = 0.0;
  double end = 0.0;
  bool operator==(const TimeRange&) const = default;
};

// Orders each pair, clamps it into [0, total], drops pairs shorter than 1e-9,
// sorts and merges pairs that overlap, touch or lie within 1e-9 of each other.
std::vector<TimeRange> normalize_ranges(std::span<const TimeRange> ranges, double total);

// The stretches of [0, total] that the normalised ranges do not cover.
std::vector<TimeRange> complement_ranges(std::span<const TimeRange> ranges, double total);

}  // namespace vidprune
