/*
 * Checks the way from ffprobe's compact text to the times at which frames are shown.
 * parse_picture_listing turns the text into a PictureListing with raw packet ticks and stream and
 * container facts, and frame_times_of turns that into sorted start times in seconds and one end
 * time. A listing that can't give reliable times yields empty starts, not an error, so callers
 * have to check for that.
 */
#include "media_tools/ffmpeg/picture_packets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vidprune {
namespace {

// ffprobe's compact listing of a stream of time base 1/1000 in a container
// that starts at `start`, packets given as "pts=…|duration=…|flags=…".
std::string listing(const std::vector<std::string>& packets, const std::string& start = "0.000000",
                    const std::string& time_base = "time_base=1/1000") {
  std::string text;
  for (const std::string& p : packets) text += "packet|" + p + "|pos=48|size=9\n";
  // The stream and format lines come after the packets, so the time base and the container start
  // are not yet known while packets are being read.
  return text + "stream|codec_name=h264|" + time_base + "|r_frame_rate=25/1\nformat|format_name=matroska,webm|start_time=" +
         start + "\n";
}

// The sample mixes CR LF and LF line ends, a blank line, a side_data field without a value, and
// fields in another order than the helper writes. Fields must therefore be found by name, not by
// place.
TEST(PictureListing, ReadsTheCompactListing) {
  const PictureListing l = parse_picture_listing(
      "packet|pts=-80|duration=40|size=4417|pos=48|flags=KD\r\n"
      "packet|pts=N/A|duration=40|size=963|pos=6076|flags=__|side_data|\n\n"
      "stream|codec_name=h264|pix_fmt=yuv420p|field_order=progressive|time_base=1/15360|r_frame_rate=30000/1001|"
      "nb_frames=150|duration=6.000000|extradata_hash=CRC32:5a0c1c6d\n"
      "format|format_name=mov,mp4,m4a,3gp,3g2,mj2|start_time=1.500000|size=6500\n");
  EXPECT_EQ(l.container, "mov,mp4,m4a,3gp,3g2,mj2");
  EXPECT_DOUBLE_EQ(l.container_start, 1.5);
  EXPECT_EQ(l.codec + " " + l.pix_fmt + " " + l.field_order + " " + l.frame_rate + " " + l.extradata_hash,
            "h264 yuv420p progressive 30000/1001 CRC32:5a0c1c6d");
  EXPECT_EQ(l.tb_num, 1);
  EXPECT_EQ(l.tb_den, 15360);
  ASSERT_EQ(l.packets.size(), 2u);
  // Timestamps stay in ticks of the time base here; only frame_times_of converts them to seconds.
  EXPECT_EQ(l.packets[0].pts, -80);
  EXPECT_TRUE(l.packets[0].key && l.packets[0].discard);
  EXPECT_FALSE(l.packets[1].pts.has_value());
  EXPECT_FALSE(l.packets[1].key || l.packets[1].discard);
  EXPECT_EQ(l.first_packet_pos, 48);
  EXPECT_EQ(l.first_packet_size, 4417);
  // What tells a file cut short: the frames counted, where the data ends.
  EXPECT_EQ(l.declared_frames, 150);
  EXPECT_DOUBLE_EQ(l.declared_duration, 6.0);
  // Without a usable duration field the DURATION tag counts: one minute and 2.5 seconds make 62.5.
  EXPECT_DOUBLE_EQ(parse_picture_listing("stream|duration=N/A|tag:DURATION=00:01:02.500000000\n").declared_duration,
                   62.5);
  // The last packet ends at byte 7039 while the file has 6500, so this sample describes a file
  // that lost its last 539 bytes.
  EXPECT_EQ(l.data_end, 6076 + 963);
  EXPECT_EQ(l.file_size, 6500);
}

// A start is pts times the time base, less the container's start: 1020 ticks of 1/1000 in a
// container starting at 1 s give 0.02. The end is the last frame's start plus its duration, or
// plus the gap before it when it has none: starts of 30 and 100 leave a gap of 70, so the end is
// 0.17.
TEST(PictureListing, FramesInDisplayOrderFromTheContainersStart) {
  const struct {
    const char* name;
    std::string text;
    std::vector<double> starts;
    double end;
  } cases[] = {
      {"B-frames come in decode order",
       listing({"pts=0|duration=40|flags=K_", "pts=120|duration=40|flags=__", "pts=40|duration=40|flags=__",
                "pts=80|duration=40|flags=__"}),
       {0, 0.04, 0.08, 0.12}, 0.16},
      {"a container starting at one second",
       listing({"pts=1000|duration=20|flags=K_", "pts=1020|duration=60|flags=__"}, "1.000000"), {0, 0.02}, 0.08},
      {"packets before an edit list's start are no frames",
       listing({"pts=-80|duration=40|flags=KD", "pts=-40|duration=40|flags=_D", "pts=0|duration=40|flags=__",
                "pts=40|duration=40|flags=__"}),
       {0, 0.04}, 0.08},
      {"the last frame without a duration lasts as long as the one before",
       listing({"pts=0|flags=K_", "pts=30|flags=__", "pts=100|flags=__"}), {0, 0.03, 0.1}, 0.17},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FrameTimes t = frame_times_of(parse_picture_listing(c.text));
    // The loop below indexes both vectors by one counter, so a differing size has to end the test
    // first.
    ASSERT_EQ(t.starts.size(), c.starts.size());
    for (std::size_t i = 0; i < t.starts.size(); ++i) EXPECT_NEAR(t.starts[i], c.starts[i], 1e-9) << i;
    EXPECT_NEAR(t.end, c.end, 1e-9);
  }
}

// One packet without a timestamp voids the whole listing, because leaving it out would shift the
// count of frames. A time base of 0/1 would put every frame at zero, so it counts as none.
TEST(PictureListing, AListingThatCannotBeTrustedGivesNoFrameTimes) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"a packet without a timestamp", listing({"pts=0|duration=40|flags=K_", "pts=N/A|duration=40|flags=__"})},
      {"no packets", listing({})},
      {"no time base", listing({"pts=0|duration=40|flags=K_"}, "0", "")},
      {"a time base of zero", listing({"pts=0|duration=40|flags=K_"}, "0", "time_base=0/1")},
      {"no answer", ""},
  };
  for (const auto& c : cases) EXPECT_TRUE(frame_times_of(parse_picture_listing(c.text)).starts.empty()) << c.name;
}

}  // namespace
}  // namespace vidprune
