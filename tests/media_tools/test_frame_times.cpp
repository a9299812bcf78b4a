/*
 * Checks how parse_frame_times turns ffprobe's JSON packet listing into frame start times, an end
 * time and a time base. No ffprobe runs: listing() builds each answer in memory from rows of
 * strings. The first test compares the parsed times with expected seconds, and the second expects
 * no start times from answers that lack something the parser needs.
 */
#include "media_tools/ffmpeg/frame_times.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vidprune {
namespace {

using nlohmann::json;

// ffprobe's answer for a stream of time base 1/1000 in a container that
// starts at `start`, with these packets (pts, duration, flags; "" leaves a
// field out).
json listing(const std::vector<std::vector<std::string>>& packets, const std::string& start = "0.000000",
             const std::string& time_base = "1/1000") {
  json answer = {{"format", {{"start_time", start}}},
                 {"streams", json::array({json{{"time_base", time_base}}})}};
  answer["packets"] = json::array();
  for (const auto& p : packets) {
    // Timestamps count time base units, so with 1/1000 a pts of "40" is 0.04 s. Each row needs all
    // three entries, since they are read by index.
    json packet = json::object();
    if (!p[0].empty()) packet["pts"] = std::stoll(p[0]);
    if (!p[1].empty()) packet["duration"] = std::stoll(p[1]);
    packet["flags"] = p[2];
    answer["packets"].push_back(packet);
  }
  return answer;
}

TEST(FrameTimes, FramesInDisplayOrderFromTheContainersStart) {
  // Times are relative to the container's start: with start 1.0, pts 1020 gives 0.02, and its
  // duration of 60 puts the end at 0.08. In the last case the final gap, 0.1 - 0.03 = 0.07, stands
  // in for the missing duration, so the end is 0.17.
  const struct {
    const char* name;
    json answer;
    std::vector<double> starts;
    double end;
  } cases[] = {
      {"B-frames come in decode order", listing({{"0", "40", "K_"}, {"120", "40", "__"}, {"40", "40", "__"},
                                                 {"80", "40", "__"}}),
       {0, 0.04, 0.08, 0.12}, 0.16},
      {"a container starting at one second", listing({{"1000", "20", "K_"}, {"1020", "60", "__"}}, "1.000000"),
       {0, 0.02}, 0.08},
      {"packets before an edit list's start are no frames",
       listing({{"-80", "40", "KD"}, {"-40", "40", "_D"}, {"0", "40", "__"}, {"40", "40", "__"}}), {0, 0.04}, 0.08},
      {"the last frame without a duration lasts as long as the one before",
       listing({{"0", "", "K_"}, {"30", "", "__"}, {"100", "", "__"}}), {0, 0.03, 0.1}, 0.17},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FrameTimes t = parse_frame_times(c.answer);
    // ASSERT, because the loop below indexes the expected starts by the parsed count.
    ASSERT_EQ(t.starts.size(), c.starts.size());
    for (std::size_t i = 0; i < t.starts.size(); ++i) EXPECT_NEAR(t.starts[i], c.starts[i], 1e-9) << i;
    EXPECT_NEAR(t.end, c.end, 1e-9);
    EXPECT_EQ(t.tb_num, 1);
    EXPECT_EQ(t.tb_den, 1000);
  }
}

TEST(FrameTimes, AListingThatCannotBeTrustedGivesNoTimes) {
  // One bad packet voids the whole listing: in the first case the good packet at 0 yields no start
  // either.
  const struct {
    const char* name;
    json answer;
  } cases[] = {
      {"a packet without a timestamp", listing({{"0", "40", "K_"}, {"", "40", "__"}})},
      {"no packets", listing({})},
      {"no time base", listing({{"0", "40", "K_"}}, "0", "")},
      {"a time base of zero", listing({{"0", "40", "K_"}}, "0", "0/1")},
      {"no streams", json{{"packets", json::array()}}},
      {"not an object", json::array()},
  };
  // An exception would fail the test too, so even an answer that is not an object has to come back
  // as an empty result.
  for (const auto& c : cases) EXPECT_TRUE(parse_frame_times(c.answer).starts.empty()) << c.name;
}

}  // namespace
}  // namespace vidprune
