// Subtitles and chapters moved with the picture: where a moment of the
// source lies in the output, SubRip and ASS files cut and written back, and
// chapters cut into an ffmetadata file. Pure functions; the files the jobs
// write are checked in test_real_sources.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "edit_engine/jobs/chapters.h"
#include "edit_engine/jobs/output_times.h"
#include "edit_engine/jobs/subtitle_text.h"

namespace vidprune {
namespace {

// Kept: [0, 1), [2, 3) and [3.5, 5), which lie at [0, 1), [1, 2) and
// [2, 3.5) in the output.
const std::vector<TimeRange> KEEP = {{0, 1}, {2, 3}, {3.5, 5}};

// Compares two optional ranges. The ASSERT leaves this helper alone, not the calling test, so a
// table loop goes on with its next case. When both sides are empty it returns before anything is
// dereferenced. The tolerance of 1e-9 allows for rounding in the sums of kept lengths.
void expect_near(const std::optional<TimeRange>& got, const std::optional<TimeRange>& want) {
  ASSERT_EQ(got.has_value(), want.has_value());
  if (!want) return;
  EXPECT_NEAR(got->start, want->start, 1e-9);
  EXPECT_NEAR(got->end, want->end, 1e-9);
}

TEST(SourceToOutput, AMomentLiesWhereItsKeptInstantsLieInTheOutput) {
  const struct {
    const char* name;
    TimeRange moment;
    std::vector<TimeRange> keep;
    // Empty when no kept instant falls inside the moment, which also holds for a moment of zero
    // length.
    std::optional<TimeRange> want;
  } cases[] = {
      {"before every cut", {0.2, 0.7}, KEEP, TimeRange{0.2, 0.7}},
      {"inside a cut", {1.2, 1.8}, KEEP, std::nullopt},
      {"a cut exactly", {1, 2}, KEEP, std::nullopt},
      {"into a cut", {0.5, 1.5}, KEEP, TimeRange{0.5, 1}},
      {"out of a cut", {1.5, 2.5}, KEEP, TimeRange{1, 1.5}},
      {"over a whole cut: the parts meet", {0.5, 2.5}, KEEP, TimeRange{0.5, 1.5}},
      {"over two cuts", {0.5, 4}, KEEP, TimeRange{0.5, 2.5}},
      {"after the cuts: earlier by what they removed", {4, 4.5}, KEEP, TimeRange{2.5, 3}},
      {"past the end", {4.5, 6}, KEEP, TimeRange{3, 3.5}},
      {"the output starts at the first kept instant", {0, 0.7}, {{0.5, 1}, {2, 3}}, TimeRange{0, 0.2}},
      {"no time", {0.5, 0.5}, KEEP, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Traced for "over two cuts": 0.5 lies in the first kept range and stays 0.5, while 4 lies 0.5
    // into the third, which begins at 2 in the output, giving 2.5.
    expect_near(source_to_output(c.moment, c.keep), c.want);
  }
}

TEST(SubtitleCuts, SubRipEventsAreCutShiftedAndRenumbered) {
  // As ffmpeg writes it, with CR LF, a cue of two lines, a cue whose text is
  // a number, and position after the end time.
  const std::string source =
      "1\r\n00:00:00,200 --> 00:00:00,700\r\nbefore\r\n\r\n"
      "2\r\n00:00:00,900 --> 00:00:01,500\r\ninto the cut\r\n<i>second line</i>\r\n\r\n"
      "3\r\n00:00:01,200 --> 00:00:01,800\r\ninside\r\n\r\n"
      "4\r\n00:00:00,500 --> 00:00:04,000 X1:10 X2:20\r\n42\r\n\r\n"
      "5\r\n02:00:04,000 --> 02:00:04,250\r\nlong after\r\n\r\n";
  // Reading turns CR LF into a bare LF inside the cue text. The text stops at the blank line, so a
  // cue whose text is "42" is not taken for the number of the next cue.
  const SubtitleText read = read_subtitle_text(source, SubtitleFormat::Srt);
  // Must be fatal, because the lines below index into the events.
  ASSERT_EQ(read.events.size(), 5u);
  EXPECT_EQ(read.events[1].text, "into the cut\n<i>second line</i>");
  EXPECT_EQ(read.events[3].text, "42");
  EXPECT_NEAR(read.events[4].when.start, 7204.0, 1e-9);
  // The fourth range keeps the late cue. The ranges before it last 1 + 1 + 1.5 = 3.5 s, so 10 maps
  // to 3.5 and 7204 maps to 3.5 + 7194 = 7197.5, printed as 01:59:57,500.
  const std::vector<TimeRange> keep = {{0, 1}, {2, 3}, {3.5, 5}, {10, 8000}};
  // The cue from 1.2 to 1.8 lies in the cut and vanishes, so the numbers after it close up. The
  // fourth cue becomes 3 and ends at 2.5 instead of 4. Its X1 and X2 position is not written back,
  // and lines end in LF.
  EXPECT_EQ(subtitle_file_text(cut_subtitles(read, keep)),
            "1\n00:00:00,200 --> 00:00:00,700\nbefore\n\n"
            "2\n00:00:00,900 --> 00:00:01,000\ninto the cut\n<i>second line</i>\n\n"
            "3\n00:00:00,500 --> 00:00:02,500\n42\n\n"
            "4\n01:59:57,500 --> 01:59:57,750\nlong after\n\n");
}

TEST(SubtitleCuts, AssEventsKeepTheirStylesAndTheHeader) {
  const std::string header =
      "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\nFormat: Name, Fontname, Fontsize\nStyle: Yellow,Arial,20\n\n"
      "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";
  const std::string source = header +
                             "Dialogue: 0,0:00:00.40,0:00:01.60,Yellow,,0,0,0,,across the cut, with commas\n"
                             "Dialogue: 1,0:00:01.10,0:00:01.90,Yellow,,0,0,0,,inside\n"
                             "Dialogue: 0,0:00:04.25,0:00:04.50,Default,,0,0,0,,{\\i1}after{\\i0}\n";
  const SubtitleText read = read_subtitle_text(source, SubtitleFormat::Ass);
  // The header runs through the Format line of [Events] and must come back byte for byte, since
  // the events refer to its styles by name.
  EXPECT_EQ(read.header, header);
  ASSERT_EQ(read.events.size(), 3u);
  EXPECT_EQ(read.events[0].lead, "Dialogue: 0");
  // Everything after the end time is held as one string. Style, margins and commas in the spoken
  // text therefore survive without being split into fields.
  EXPECT_EQ(read.events[0].text, "Yellow,,0,0,0,,across the cut, with commas");
  // The first line is cut from 1.60 to 1.00, the second lies in the cut, and the third moves 1.5 s
  // earlier, the length of both cuts. Times keep two decimals.
  EXPECT_EQ(subtitle_file_text(cut_subtitles(read, KEEP)),
            header +
                "Dialogue: 0,0:00:00.40,0:00:01.00,Yellow,,0,0,0,,across the cut, with commas\n"
                "Dialogue: 0,0:00:02.75,0:00:03.00,Default,,0,0,0,,{\\i1}after{\\i0}\n");
}

TEST(ChapterCuts, ChaptersInsideACutAreDroppedTheOthersMoveTitlesKept) {
  const std::vector<ChapterFacts> chapters = {
      {0, 0.5, "Intro"}, {0.5, 1.5, "Into the cut"}, {1.2, 1.8, "Cut away"}, {1.8, 4, "Over two cuts"},
      {4, 6, "Last; a=b #1"}};
  const std::vector<ChapterFacts> cut = cut_chapters(chapters, KEEP);
  // "Over two cuts" starts at 1.8, inside a cut, so its start moves to the join at output 1, and
  // its end at 4 becomes 2.5. The last chapter runs past the kept material and ends with it at
  // 3.5.
  const std::vector<ChapterFacts> want = {
      {0, 0.5, "Intro"}, {0.5, 1, "Into the cut"}, {1, 2.5, "Over two cuts"}, {2.5, 3.5, "Last; a=b #1"}};
  ASSERT_EQ(cut.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].title);
    EXPECT_NEAR(cut[i].start, want[i].start, 1e-9);
    EXPECT_NEAR(cut[i].end, want[i].end, 1e-9);
    EXPECT_EQ(cut[i].title, want[i].title);
  }
  // The title's semicolon, equals sign and hash need a backslash, as they are special in
  // ffmetadata. The second chapter has an empty title, so no title line is written, and its end of
  // 3500.4 ms rounds to 3500, equal to its start.
  EXPECT_EQ(ffmetadata_text(std::vector<ChapterFacts>{cut[3], {3.5, 3.5004, ""}}),
            ";FFMETADATA1\n"
            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=2500\nEND=3500\ntitle=Last\\; a\\=b \\#1\n"
            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=3500\nEND=3500\n");
}

}  // namespace
}  // namespace vidprune
