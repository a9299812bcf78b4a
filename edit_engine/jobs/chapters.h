#pragma once
// A source's chapters moved like the picture, and the ffmetadata file that
// hands them to ffmpeg. Pure functions; safe from any thread.
#include <span>
#include <string>
#include <vector>

#include "edit_engine/rules/time_ranges.h"
#include "media_tools/ffmpeg/probe.h"

namespace vidprune {

// The chapters in an output that keeps only `keep` (see source_to_output):
// one wholly inside a cut is gone; the others run from where their first
// kept moment lies in the output to where their last one lies, titles kept.
std::vector<ChapterFacts> cut_chapters(std::span<const ChapterFacts> chapters, std::span<const TimeRange> keep);

// ";FFMETADATA1" and one [CHAPTER] per chapter, times in milliseconds.
std::string ffmetadata_text(std::span<const ChapterFacts> chapters);

}  // namespace vidprune
