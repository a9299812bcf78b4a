/*
 * Checks that packet listings taken from a file in parts join into the text one ffprobe run prints
 * for the whole file. The join is tried on hand-written lines first, then on parts cut with read
 * intervals, then through list_mp4_packets with a small share size. one_run supplies the reference
 * each time, so parts and whole must come from the same LISTING command. The fixture tests start
 * ffprobe itself and compare its output byte for byte.
 */
#include "media_tools/ffmpeg/packet_listing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "media_tools/ffmpeg/tool_path.h"
#include "media_tools/text/utf8_path.h"

namespace vidprune {
namespace {

const std::string FIXTURES = VIDPRUNE_FIXTURE_DIR;

const std::vector<std::string> LISTING = {
    "ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
    "format=format_name:stream=codec_name,time_base:packet=pts,dts,duration,flags,pos,size", "-of", "compact"};

// Extra options go between the shared command and the file, so a part differs from the whole run
// only by what is in `more`.
CmdResult one_run(const std::string& file, const std::vector<std::string>& more = {}) {
  std::vector<std::string> cmd = LISTING;
  cmd.insert(cmd.end(), more.begin(), more.end());
  cmd.push_back(tool_file_arg(file));
  return run_cmd(cmd);
}

TEST(JoinListingParts, MeetsWhereTheNextPartBeginsOrNotAtAll) {
  const std::string a = "packet|pts=0|pos=10\n", b = "packet|pts=1|pos=20\n", c = "packet|pts=2|pos=30\n",
                    d = "packet|pts=3|pos=40\n", e = "packet|pts=4|pos=50\n";
  // These lines follow the packets in a listing. A join has to lift them off the earlier part and
  // keep them once, after the last packet.
  const std::string tail = "stream|codec_name=h264\nformat|format_name=mov,mp4,m4a,3gp,3g2,mj2\n";
  struct Case {
    const char* name;
    std::vector<std::string> parts;
    std::optional<std::string> joined;
  };
  // In the first case the second part begins at pos=20, which the first part also holds. Packets b
  // and c must then match line for line, and only d and e are added. A join that can't be proved
  // gives nullopt rather than a listing with a gap or a doubled packet.
  const Case cases[] = {
      {"the next part begins inside the one before", {a + b + c + tail, b + c + d + e + tail}, a + b + c + d + e + tail},
      {"three parts", {a + b + c + tail, c + d + tail, d + e + tail}, a + b + c + d + e + tail},
      {"the next part begins at the first packet", {a + b + tail, a + b + c + tail}, a + b + c + tail},
      {"CR LF lines", {"packet|pos=1\r\npacket|pos=2\r\nformat|x\r\n", "packet|pos=2\r\npacket|pos=3\r\n"},
       "packet|pos=1\r\npacket|pos=2\r\npacket|pos=3\r\nformat|x\r\n"},
      {"no overlap: a packet may be missing between them", {a + b + tail, c + d + tail}, std::nullopt},
      {"the lines after the meeting differ", {a + b + c + tail, b + d + e + tail}, std::nullopt},
      {"the next part ends inside the overlap", {a + b + c + d + tail, b + c + tail}, std::nullopt},
      {"a part without packets", {a + b + tail, tail}, std::nullopt},
      {"a packet without a position", {a + "packet|pts=1|pos=N/A\n" + tail, "packet|pts=1|pos=N/A\n" + c},
       std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(join_listing_parts(c.parts), c.joined) << c.name;
}

// The parts as ffprobe lists them after its own seeks (B-frames, an edit
// list, a variable rate, fragments, HEVC): joined, they are one run's
// listing line for line.
TEST(PacketListing, PartsAfterSeeksJoinIntoOneRunsListing) {
  const struct {
    const char* file;
    double seconds;
  } cases[] = {{"index25_gop50.mp4", 12.0},      {"index25_gop50.mov", 12.0},
               {"index25_gop50_frag.mp4", 12.0}, {"index_vfr_gop20.mp4", 4.0},
               {"index25_gop50_hevc.mp4", 12.0}, {"index25_gop50_late.mp4", 12.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string file = FIXTURES + "/" + c.file;
    const CmdResult whole = one_run(file);
    ASSERT_EQ(whole.exit_code, 0) << whole.err;
    std::vector<std::string> parts;
    // Neighbouring intervals overlap on purpose, from 1.5 to 3.5 and from 5.1 to 7.1 seconds,
    // because parts that share no packet can't be joined.
    for (const char* interval : {"%3.5", "1.5%7.1", "5.1%"}) {
      const CmdResult part = one_run(file, {"-read_intervals", interval});
      ASSERT_EQ(part.exit_code, 0) << part.err;
      parts.push_back(part.out);
    }
    EXPECT_EQ(join_listing_parts(parts), whole.out);
    // And as the listing shares a file out by its size.
    const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(native_path(file)));
    // A share just over a quarter of the file means four shares cover it: 1000 bytes give shares
    // of 251.
    const CmdResult listed = list_mp4_packets(LISTING, file, c.seconds, nullptr, bytes / 4 + 1);
    EXPECT_EQ(listed.exit_code, 0);
    EXPECT_EQ(listed.out, whole.out);
  }
}

TEST(PacketListing, AFileFfprobeCannotReadFailsAsOneRunFails) {
  const std::string missing = FIXTURES + "/no such file.mp4";
  const CmdResult listed = list_mp4_packets(LISTING, missing, 10.0, nullptr, 1024);
  EXPECT_NE(listed.exit_code, 0);
  // The expected error comes from a real run, since its wording belongs to ffprobe and not to this
  // test.
  EXPECT_EQ(listed.err, one_run(missing).err);
}

}  // namespace
}  // namespace vidprune
