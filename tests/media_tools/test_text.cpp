/*
 * Fixes the exact results of the text helpers: cleaning, trimming, splitting and lower-casing
 * UTF-8, and writing and reading numbers. The number tests belong together, since what the
 * formatters write has to parse back to the same value. Parsers answer unusable text with nullopt,
 * while ratio_value answers it with 0.0.
 */
#include "media_tools/text/text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vidprune {
namespace {

TEST(Utf8, InvalidSequencesAreDroppedValidOnesKept) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"a\x80z", "az"},                           // stray continuation byte
      {"a\xC0\x80z", "az"},                       // overlong NUL
      {"a\xED\xA0\x80z", "az"},                   // surrogate
      {"a\xF4\x90\x80\x80z", "az"},               // above U+10FFFF
      {"a\xE4\xB8", "a"},                         // cut short at the end
      {"片\xFF段\xF0\x9F\x8E\xAC", "片段\xF0\x9F\x8E\xAC"},  // four-byte sequence kept
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_drop_invalid(c.in), c.out);
    // Decoding to code points and encoding again must drop the same bytes as the direct filter, so
    // both ways agree on what is invalid.
    EXPECT_EQ(u32_to_utf8(utf8_to_u32(c.in)), c.out);
  }
}

TEST(Utf8, TrimKeepsInnerSpace) {
  // The ideographic space, no-break space, paragraph separator and unit separator go at the ends,
  // but a space and U+3000 between letters stay.
  EXPECT_EQ(trim_unicode_space("\u3000\u00a0a \u3000b\u2029\u001f"), "a \u3000b");
  EXPECT_EQ(trim_unicode_space("\u200b"), "\u200b");  // zero-width space is no white space
}

TEST(Utf8, SplitsAtEveryLineBreak) {
  // CR LF is one break, while CR CR is two with an empty line between. A break at the very end
  // adds no empty line. The literals are split after \x0B and \x1E because a hex escape would take
  // the following d or e as another digit.
  const struct {
    std::string in;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\u2028b\u0085c\x0B" "d\x1E" "e", {"a", "b", "c", "d", "e"}},
      {"frame=1\rframe=2\r", {"frame=1", "frame=2"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_unicode_lines(c.in), c.lines) << c.in;
}

TEST(Utf8, LowerCaseAndPrefix) {
  EXPECT_EQ(utf8_lower(".MP4 ÄÖ ΣΑ 片"), ".mp4 äö σα 片");
  // The count is in characters, not bytes: these two take six bytes. A count beyond the end
  // returns the whole text.
  EXPECT_EQ(utf8_prefix("片段abc", 2), "片段");
  EXPECT_EQ(utf8_prefix("片段", 5), "片段");
}

TEST(NumberText, FixedIsCorrectlyRoundedFromTheStoredValue) {
  const struct {
    double v;
    int decimals;
    std::string text;
  } cases[] = {
      {0.0005, 3, "0.001"},  // stored just above 0.0005
      {1.0005, 3, "1.000"},  // stored just below 1.0005
      {2.5, 0, "2"},         // exact tie: to even
      {-1.25, 1, "-1.2"},
      {1e20, 0, "100000000000000000000"},
      {12.3456, 3, "12.346"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_fixed(c.v, c.decimals), c.text) << c.v;
}

// Uses the fewest digits that still read back as the same double. Whole numbers in plain notation
// get ".0", and the exponent form takes over at 1e16 and below 0.0001.
TEST(NumberText, ShortestReadsBackAndAlwaysShowsAPoint) {
  const struct {
    double v;
    std::string text;
  } cases[] = {
      {25.0, "25.0"},
      {30000.0 / 1001, "29.97002997002997"},
      {0.0, "0.0"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {1e16, "1e+16"},
      {-2.5, "-2.5"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_shortest(c.v), c.text) << c.v;
}

// Only the whole text as a plain C number: what the formatters write reads
// back, and anything else is none.
TEST(NumberText, ParseReadsWhatTheFormattersWrite) {
  const struct {
    std::string text;
    std::optional<double> value;
  } cases[] = {
      {"12.500000", 12.5}, {"-3", -3.0},          {"+2", 2.0},        {"1e-05", 1e-05},
      {"29.97002997002997", 30000.0 / 1001},      {"1,5", std::nullopt}, {"", std::nullopt},
      {" 1", std::nullopt}, {"1 ", std::nullopt}, {"+-1", std::nullopt}, {"12abc", std::nullopt},
  };
  // Compared exactly, without a tolerance, so a parser that is off in the last bit fails.
  for (const auto& c : cases) EXPECT_EQ(parse_double(c.text), c.value) << c.text;
  // This is 2^53 + 1, which a double can't hold; parsing by way of one would give a neighbouring
  // number.
  EXPECT_EQ(parse_int("9007199254740993"), 9007199254740993);
  EXPECT_EQ(parse_int("-12"), -12);
  // The long number is 2^63, one more than a signed 64-bit integer can hold, and must be refused
  // rather than wrapped or clamped.
  for (const char* bad : {"1.5", "", "9223372036854775808", "7x"}) EXPECT_EQ(parse_int(bad), std::nullopt) << bad;
}

TEST(NumberText, RatiosOfWholeNumbers) {
  EXPECT_DOUBLE_EQ(ratio_value("1/48000"), 1.0 / 48000);
  EXPECT_DOUBLE_EQ(ratio_value("30000/1001"), 30000.0 / 1001);
  // A zero or negative denominator is refused like malformed text, so no division by zero reaches
  // the caller.
  for (const char* bad : {"", "48000", "1/0", "1/-2", "a/2", "1/2/3", "1.5/2"}) EXPECT_EQ(ratio_value(bad), 0.0) << bad;
}

}  // namespace
}  // namespace vidprune
