/*
 * Pins how typed time texts become seconds, how seconds become display text, and how seconds
 * become a frame number. Typed text is tidied first, then split at colons and read field by field,
 * and a refusal is a TimeFormatError whose message is compared in full. Fixed tables cover the
 * edge values, while a random round trip ties the printer to the parser, so a change to one must
 * still suit the other. One test switches the C locale of the whole process and puts it back.
 */
#include "edit_engine/rules/time_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace vidprune {
namespace {

// Full-width colon and comma become ASCII, and Unicode spaces and control separators are trimmed
// from both ends. Nothing else is converted: full-width digits are refused later by the parser.
TEST(SanitizeTimeText, FullWidthPunctuationAndUnicodeSpace) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"1：30", "1:30"},
      {"1，5", "1,5"},
      {" \t1:30\n", "1:30"},
      {"\u30001:30\u3000", "1:30"},
      {"\u00a0\u20091:30\u0085\u001c\u001f", "1:30"},
      {"1 : 30", "1 : 30"},  // white space inside stays
      {"\u3000\u3000", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(_sanitize_time_text(c.in), c.out) << c.in;
}

// Fields weigh 3600, 60 and 1 counted from the right, so 01:02:03.5 is 3600 + 120 + 3.5 = 3723.5.
// No field is capped at 60, which lets 1:75 give 135. A sign belongs to its own field: -1:30 is
// -60 + 30 = -30.
TEST(ParseTimeToSec, AcceptedTexts) {
  const struct {
    std::string text;
    double seconds;
  } cases[] = {
      {"", 0.0},
      {"   ", 0.0},
      {"\u3000", 0.0},
      {"12", 12.0},
      {"12.34", 12.34},
      {".5", 0.5},
      {"5.", 5.0},
      {"1e2", 100.0},
      {"+1.5E-1", 0.15},
      {"-2", -2.0},
      {"1:30", 90.0},
      {"1：30", 90.0},
      {"1 : 30", 90.0},
      {"1\u3000:\u300030", 90.0},
      {"01:02:03.5", 3723.5},
      {"00:60.000", 60.0},
      {"59:60.000", 3600.0},
      {"1:75", 135.0},
      {"1.5:0", 90.0},
      {"-1:30", -30.0},
      {"1e-400", 0.0},  // below the smallest double: zero, as any reader rounds it
      {"-0.001e-322", 0.0},
      {"0e999999999999", 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Compared exactly, so decimals must be read to the nearest double. Negative zero equals zero
    // here.
    EXPECT_EQ(parse_time_to_sec(c.text), c.seconds);
  }
}

// The field count is checked before any field is read. Messages quote the tidied text, which is
// why a full-width comma comes back as an ASCII one. In 1e308:0 the field itself fits, but 1e308
// times 60 overflows, so the whole text is quoted.
TEST(ParseTimeToSec, RefusedTextsSayWhy) {
  const struct {
    std::string text, message;
  } cases[] = {
      {"1:2:3:4", "时间格式错误"},
      {"x:y:z:w", "时间格式错误"},  // too many fields: none is read
      {"1:", "时间中有空的字段，应为数字"},
      {":", "时间中有空的字段，应为数字"},
      {"1,5", "“1,5”不是有效的数字"},
      {"1，5", "“1,5”不是有效的数字"},
      {"12abc", "“12abc”不是有效的数字"},
      {"abc:1x", "“abc”不是有效的数字"},  // the first bad field is reported
      {"1:2x:3y", "“2x”不是有效的数字"},
      {"1e400", "“1e400”超出了可表示的范围"},
      {"-1e400", "“-1e400”超出了可表示的范围"},
      {std::string(400, '9'), "“" + std::string(400, '9') + "”超出了可表示的范围"},
      {"1e308:0", "“1e308:0”超出了可表示的范围"},  // each field fits, the sum does not
      {"inf", "“inf”不是有效的数字"},
      {"nan", "“nan”不是有效的数字"},
      {"Infinity", "“Infinity”不是有效的数字"},
      {"0x10", "“0x10”不是有效的数字"},
      {"1_000", "“1_000”不是有效的数字"},
      {"1e", "“1e”不是有效的数字"},
      {"e5", "“e5”不是有效的数字"},
      {".", "“.”不是有效的数字"},
      {"+", "“+”不是有效的数字"},
      {"--1", "“--1”不是有效的数字"},
      {"+-1", "“+-1”不是有效的数字"},
      {"1.2.3", "“1.2.3”不是有效的数字"},
      {"1 2", "“1 2”不是有效的数字"},
      {"１２", "“１２”不是有效的数字"},  // full-width digits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parse_time_to_sec(c.text);
      // Reached when nothing was thrown. It records the failure and lets the remaining cases run.
      ADD_FAILURE() << "accepted";
    } catch (const TimeFormatError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// Seconds are rounded to milliseconds after hours and minutes have been split off, and the
// rounding does not carry: 59.9996 prints as 00:60.000, not 01:00.000. The hour field appears from
// 3600 up. Negative values and NaN print as zero.
TEST(FormatTime, Table) {
  const struct {
    double seconds;
    std::string text;
  } cases[] = {
      {0, "00:00.000"},
      {-3, "00:00.000"},
      {std::numeric_limits<double>::quiet_NaN(), "00:00.000"},
      {5.25, "00:05.250"},
      {12.3456, "00:12.346"},
      {61.5, "01:01.500"},
      {59.9994, "00:59.999"},
      {59.9996, "00:60.000"},
      {119.9999, "01:60.000"},
      {3599.9996, "59:60.000"},
      {3600, "01:00:00.000"},
      {3661.001, "01:01:01.001"},
      {7325.5, "02:02:05.500"},
      {360000, "100:00:00.000"},
      {36000000000.0, "10000000:00:00.000"},  // far beyond a 32-bit hour count
      {1e20, "27777777777777776:46:40.000"},
      // Beyond int64: the whole-number hour count printed in full.
      {1e300,
       "277777777777777806884082901076800291721903689358500200564019605583302474768996562461780584"
       "271087255969730000093994605166542751801203372050191334645409666186769381893835454685116777"
       "456465499800932482791381111281052618846045072320876637206449709892873292296780681268770480"
       "646224470678700576655540224:36:00.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_time(c.seconds), c.text) << c.seconds;
}

TEST(FormatTime, EveryTextParsesBackWithinHalfAMillisecond) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> small(0.0, 7200.0);
  std::uniform_real_distribution<double> large(0.0, 1e9);
  for (int i = 0; i < 20000; ++i) {
    // The last three values push the seconds field over a rounding edge. For instance 59.9996
    // prints as 00:60.000 and parses to 60, which is 0.0004 away and within the limit.
    for (double v : {small(rng), large(rng), std::floor(small(rng)) + 0.9996, 59.9996, 3599.9996}) {
      const std::string text = format_time(v);
      // Half a millisecond from rounding, plus a few units of the last place from parsing.
      const double tolerance = 0.0005 + 8 * (std::nextafter(v, 2 * v + 1) - v);
      ASSERT_NEAR(parse_time_to_sec(text), v, tolerance) << text;
    }
  }
}

// Number reading and printing must not follow the C locale: in a locale with
// a decimal comma, "1.5" stays 1.5 and 1.5 still prints with a point.
TEST(TimeText, IndependentOfTheNumericLocale) {
  // Restores the locale on every way out, including the skip and a failed ASSERT. The name is
  // copied into a string because a later setlocale call may overwrite the buffer it returned.
  struct RestoreLocale {
    std::string saved = std::setlocale(LC_ALL, nullptr);
    ~RestoreLocale() { std::setlocale(LC_ALL, saved.c_str()); }
  } restore;
  const char* comma_locale = nullptr;
  // A locale that is not installed makes setlocale return null and change nothing. The first one
  // that succeeds stays active for the checks below.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"})
    if (std::setlocale(LC_ALL, name)) {
      comma_locale = name;
      break;
    }
  if (!comma_locale) GTEST_SKIP() << "no locale with a decimal comma is installed";
  // Without a decimal comma in force, the checks below would pass without proving anything.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  EXPECT_EQ(parse_time_to_sec("1:01.5"), 61.5);
  EXPECT_THROW(parse_time_to_sec("1,5"), TimeFormatError);
  EXPECT_EQ(format_time(61.5), "01:01.500");
}

TEST(SecToFrameIdx, RoundsHalfToEvenAndNeverNegative) {
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  const struct {
    double seconds, fps;
    std::int64_t index;
  } cases[] = {
      {0.02, 25, 0},   // 0.5
      {0.06, 25, 2},   // 1.5
      {0.1, 25, 2},    // 2.5
      {1.02, 25, 26},  // 25.5
      {10, 30000.0 / 1001, 300},
      {-1, 25, 0},
      {0, 25, 0},
      {std::numeric_limits<double>::quiet_NaN(), 25, 0},
      {1e300, 25, max},
      {std::nextafter(0x1p63, 0.0), 1, 9223372036854774784},  // the largest double below 2^63
      {0x1p63, 1, max},
      {-1e300, 25, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sec_to_frame_idx(c.seconds, c.fps), c.index) << c.seconds << " at " << c.fps;
}

}  // namespace
}  // namespace vidprune
