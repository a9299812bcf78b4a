#pragma once
// Text subtitles as files: SubRip (.srt, to the millisecond) and ASS (.ass,
// to the centisecond, its styles kept in the header), read, cut and shifted
// like the picture, and written back. Pure functions; safe from any thread.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "edit_engine/rules/time_ranges.h"

namespace vidprune {

enum class SubtitleFormat { Srt, Ass };

// ffmpeg's name of the format and its file extension: "srt", "ass".
inline const char* format_name(SubtitleFormat f) { return f == SubtitleFormat::Ass ? "ass" : "srt"; }

struct SubtitleEvent {
  TimeRange when;
  // ASS: the fields before the start ("Dialogue: 0"); SubRip: "".
  std::string lead;
  // ASS: the fields after the end ("Default,,0,0,0,,Hello"); SubRip: the
  // cue's lines.
  std::string text;
  bool operator==(const SubtitleEvent&) const = default;
};

struct SubtitleText {
  SubtitleFormat format = SubtitleFormat::Srt;
  std::string header;  // ASS: every line that is no event (script info, styles)
  std::vector<SubtitleEvent> events;
  bool operator==(const SubtitleText&) const = default;
};

// The events of a file as ffmpeg writes it (line ends "\n" or "\r\n").
// Lines that are no event and no part of one are left out of a SubRip file.
SubtitleText read_subtitle_text(std::string_view file, SubtitleFormat format);

// The file's text: SubRip cues numbered from 1, ASS events after the header.
std::string subtitle_file_text(const SubtitleText& subtitles);

// The events moved to where their moments lie in an output that keeps only
// `keep` (see source_to_output): an event inside a cut is gone, one that
// overlaps a cut keeps its kept parts, joined, in the order they came.
SubtitleText cut_subtitles(const SubtitleText& subtitles, std::span<const TimeRange> keep);

}  // namespace vidprune
