/*
 * Maps chapters from source time to output time and writes them as ffmetadata text. Order is kept,
 * and an empty list gives the header line alone.
 */
#include "edit_engine/jobs/chapters.h"

#include <cmath>
#include <cstdint>

#include "edit_engine/jobs/output_times.h"

namespace vidprune {
namespace {

// Rounds to whole milliseconds to match TIMEBASE=1/1000 below: 1.2346 s becomes 1235.
std::string milliseconds(double seconds) { return std::to_string(std::llround(seconds * 1000)); }

// ffmetadata takes "=", ";", "#", "\" and line breaks only behind a "\".
std::string escaped(const std::string& value) {
  std::string out;
  for (char c : value) {
    // The backslash goes in front and the character itself stays: a=b becomes a\=b.
    if (c == '=' || c == ';' || c == '#' || c == '\\' || c == '\n') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

std::vector<ChapterFacts> cut_chapters(std::span<const ChapterFacts> chapters, std::span<const TimeRange> keep) {
  std::vector<ChapterFacts> cut;
  for (const ChapterFacts& c : chapters) {
    // A chapter with no kept moment yields no value and is skipped.
    if (const auto shown = source_to_output({c.start, c.end}, keep)) cut.push_back({shown->start, shown->end, c.title});
  }
  return cut;
}

std::string ffmetadata_text(std::span<const ChapterFacts> chapters) {
  std::string text = ";FFMETADATA1\n";
  for (const ChapterFacts& c : chapters) {
    text += "[CHAPTER]\nTIMEBASE=1/1000\nSTART=" + milliseconds(c.start) + "\nEND=" + milliseconds(c.end) + "\n";
    if (!c.title.empty()) text += "title=" + escaped(c.title) + "\n";
  }
  return text;
}

}  // namespace vidprune
