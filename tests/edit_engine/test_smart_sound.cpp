// The copied sound's listings: ffmpeg's frame checksums read into packets,
// and on real files the same packets, timestamps and data checksums that
// ffprobe lists (priming packets, holes, Matroska's milliseconds, two tracks
// of one file). And a copied track that fails its check: joined again,
// encoded whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "edit_engine/smart/smart_jobs.h"
#include "edit_engine/smart/sound_listing.h"
#include "media_tools/process/platform.h"
#include "media_tools/process/process.h"
#include "tests/edit_engine/frame_index.h"
#include "tests/tools/fake_tools.h"
#include "tests/tools/scratch_dir.h"

namespace vidprune {
namespace {

using testing::fixture;

constexpr const char* HEAD =
    "#format: frame checksums\n#version: 2\n#hash: CRC32\n"
    "#extradata 0,                               5, f8778250\n"
    "#extradata 1,                               2, 1190a0b1\n"
    "#software: Lavf59.27.100\n"
    "#tb 0: 1/48000\n#media_type 0: audio\n#codec_id 0: aac\n#sample_rate 0: 48000\n#channel_layout_name 0: stereo\n"
    "#tb 1: 1/1000\n#media_type 1: audio\n#codec_id 1: aac\n#sample_rate 1: 44100\n#channel_layout_name 1: 2 channels\n"
    "#stream#, dts,        pts, duration,     size, hash\n";

TEST(SoundListingText, ReadsEachStreamsFactsAndPackets) {
  // The priming packet carries side data after its checksum; Windows line ends.
  const std::string text = std::string(HEAD) +
                           "0,      -1024,      -1024,     1024,      456, a8619104, S=1,       10, be66397a\r\n"
                           "1,          0,          0,       23,      300, 0000ffff\n"
                           "0,          0,          0,     1024,      386, 33e9bd0c\n";
  const std::vector<SoundListing> l = parse_sound_listing(text, 2);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].time_base, "1/48000");
  EXPECT_EQ(l[0].sample_rate, 48000);
  EXPECT_EQ(l[0].layout, "stereo");
  EXPECT_EQ(l[0].config, "5/f8778250");
  EXPECT_EQ(l[0].packets, (std::vector<SoundPacket>{{-1024, 1024}, {0, 1024}}));
  EXPECT_EQ(l[0].hashes, (std::vector<std::uint32_t>{0xa8619104, 0x33e9bd0c}));
  EXPECT_EQ(l[1].time_base, "1/1000");
  EXPECT_EQ(l[1].sample_rate, 44100);
  EXPECT_EQ(l[1].layout, "2 channels");
  EXPECT_EQ(l[1].config, "2/1190a0b1");
  EXPECT_EQ(l[1].packets, (std::vector<SoundPacket>{{0, 23}}));
  EXPECT_EQ(l[1].hashes, (std::vector<std::uint32_t>{0x0000ffff}));
}

TEST(SoundListingText, LengthsAsAnMp4KeepsThemReachTheNextPacket) {
  SoundListing l;
  l.packets = {{-1024, 1024}, {0, 1024}, {3840, 1024}, {4864, 300}};
  lengths_as_mp4_keeps_them(l);
  EXPECT_EQ(l.packets, (std::vector<SoundPacket>{{-1024, 1024}, {0, 3840}, {3840, 1024}, {4864, 300}}));
}

TEST(SoundListingText, RefusesWhatItCannotRead) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t streams;
  };
  const std::string head = HEAD;
  const Case cases[] = {
      {"a packet of a stream not asked for", head + "2, 0, 0, 1024, 386, 33e9bd0c\n", 2},
      {"a packet without a timestamp", head + "0, 0, -9223372036854775808, 1024, 386, 33e9bd0c\n", 2},
      {"a checksum that is no CRC32", head + "0, 0, 0, 1024, 386, 33e9bd0c0a\n", 2},
      {"a checksum that is no number", head + "0, 0, 0, 1024, 386, 33e9bdxx\n", 2},
      {"a line cut short", head + "0, 0, 0, 1024\n", 2},
      {"a timestamp that is no number", head + "0, 0, 1.5, 1024, 386, 33e9bd0c\n", 2},
      {"a stream without its clock", "#sample_rate 0: 48000\n0, 0, 0, 1024, 386, 33e9bd0c\n", 1},
      {"no answer at all", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(parse_sound_listing(c.text, c.streams), std::runtime_error);
  }
}

// ffprobe's listing of a stream: "pts,duration,checksum" a packet.
std::vector<std::string> ffprobe_packets(const std::string& path, const std::string& stream) {
  const CmdResult r = run_cmd({"ffprobe", "-v", "error", "-select_streams", stream, "-show_data_hash", "CRC32",
                               "-show_entries", "packet=pts,duration,data_hash", "-of", "csv=p=0:nk=1", path});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> out;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    // A packet's side data ends its line early: its checksum follows on the
    // next, after a comma.
    if (line.front() == ',' && !out.empty()) out.back() += line;
    else out.push_back(line.back() == ',' ? line.substr(0, line.size() - 1) : line);
  }
  return out;
}

std::vector<std::string> listed_packets(const SoundListing& l) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < l.packets.size(); ++i) {
    char hash[9];
    std::snprintf(hash, sizeof hash, "%08x", l.hashes[i]);
    out.push_back(std::to_string(l.packets[i].pts) + "," + std::to_string(l.packets[i].duration) + "," + hash);
  }
  return out;
}

TEST(SoundListingRun, ListsWhatFfprobeLists) {
  // A hole in the sound, the priming packet before 0, Matroska's clock in
  // milliseconds, and two tracks of one file read through one input.
  const std::vector<SoundStream> streams = {{fixture("index25_gop50_hole.mp4"), "a:0"},
                                            {fixture("index25_gop50.mkv"), "a:0"},
                                            {fixture("index25_gop50_two.mp4"), "a:0"},
                                            {fixture("index25_gop50_two.mp4"), "a:1"}};
  const std::vector<SoundListing> got = list_sound_packets(streams, nullptr);
  ASSERT_EQ(got.size(), streams.size());
  for (std::size_t i = 0; i < streams.size(); ++i) {
    SCOPED_TRACE(streams[i].first + " " + streams[i].second);
    std::vector<std::string> want = ffprobe_packets(streams[i].first, streams[i].second);
    for (std::string& line : want) line.erase(line.find("CRC32:"), 6);
    EXPECT_GT(want.size(), 100u);
    EXPECT_EQ(listed_packets(got[i]), want);
    EXPECT_EQ(got[i].time_base, i == 1 ? "1/1000" : "1/48000");
  }
}

// The copy of a track that smart rendering reads its sound from is listed
// in the run that writes it, as its packets go in: that is the copy's own
// listing where the source's clock is the copy's (MP4: a track's rate),
// with each packet as long as up to the next (a fragmented file's first
// packet says 1024 samples, and a hole follows it).
TEST(SoundListingRun, PacketsListedAsTheyGoIntoACopyAreTheCopys) {
  const testing::ScratchDir dir("sound-copy");
  for (const char* name : {"index25_gop50_hole.mp4", "index25_gop50_late.mp4", "index25_gop50_frag.mp4",
                           "index25_gop50_tail.mp4"}) {
    SCOPED_TRACE(name);
    const std::string copy = dir.file("copy.m4a"), listing = dir.file("copy.crc");
    std::vector<std::string> cmd = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-copyts", "-i", fixture(name),
                                    "-map", "0:a:0", "-c", "copy", "-f", "mp4", copy, "-map", "0:a:0"};
    const std::vector<std::string> output = sound_listing_output(listing);
    cmd.insert(cmd.end(), output.begin(), output.end());
    const CmdResult r = run_cmd(cmd);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    SoundListing went_in = read_sound_listing(listing, 1).front();
    lengths_as_mp4_keeps_them(went_in);
    const SoundListing copied = list_sound_packets({{copy, "a:0"}}, nullptr).front();
    EXPECT_EQ(went_in.time_base, "1/48000");
    EXPECT_EQ(went_in.time_base, copied.time_base);
    EXPECT_EQ(went_in.packets, copied.packets);
    EXPECT_EQ(went_in.hashes, copied.hashes);
  }
}

TEST(SoundListingRun, AFileThatCannotBeReadFailsWithFfmpegsText) {
  try {
    list_sound_packets({{fixture("no-such-file.mp4"), "a:0"}}, nullptr);
    FAIL() << "no failure";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("no-such-file.mp4"), std::string::npos) << e.what();
  }
}

// The real ffmpeg behind a script that records every run's arguments and
// changes one packet's checksum in the listing of the result's sound, as if
// the join had copied it wrong.
TEST(CopiedSoundCheck, AMismatchJoinsAgainWithTheTrackEncodedWhole) {
  if (WIN) GTEST_SKIP() << "the stand-in is a POSIX shell script";
  const CmdResult which = run_cmd({"sh", "-c", "command -v ffmpeg"});
  ASSERT_EQ(which.exit_code, 0);
  const std::string real = which.out.substr(0, which.out.find('\n'));
  const testing::FakeTools tools;
  const std::string runs = tools.file("runs"), changed = tools.file("changed");
  const std::filesystem::path script = tools.dir() / "ffmpeg";
  std::ofstream(script) << "#!/bin/sh\necho \"$*\" >> '" << runs << "'\n"
                        << "case \"$*\" in *vidprune-part*framehash*)\n"
                        << "  echo >> '" << changed << "'\n"
                        << "  '" << real << "' \"$@\" | awk '/^#/ { print; next } { n++; if (n == 300) "
                        << "sub(/[0-9a-f]+$/, \"00000000\"); print }'\n  exit 0;;\nesac\nexec '" << real
                        << "' \"$@\"\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);

  const testing::ScratchDir out("sound-check");
  const TimeRange cut[] = {{2.2, 2.6}};
  const JobResult r = smart_delete_ranges(fixture("index25_gop50.mp4"), cut, true, out.utf8(), {}, nullptr,
                                          SmartWhen::Possible);
  EXPECT_TRUE(r.smart) << r.smart_declined;
  std::vector<int> kept;
  for (int i = 0; i < 300; ++i)
    if (i < 55 || i >= 65) kept.push_back(i);
  EXPECT_EQ(testing::frame_indices(r.output_path), kept);

  // The result's sound listed once; then the join again, without the
  // copied track's list.
  std::ifstream in(changed);
  EXPECT_EQ(std::count(std::istreambuf_iterator<char>(in), {}, '\n'), 1);
  std::vector<std::string> joins;
  std::ifstream lines(runs);
  for (std::string line; std::getline(lines, line);)
    if (line.find("pieces.ffconcat") != std::string::npos) joins.push_back(line);
  ASSERT_EQ(joins.size(), 2u);
  EXPECT_NE(joins[0].find("sound0.ffconcat"), std::string::npos);
  EXPECT_EQ(joins[1].find("sound0.ffconcat"), std::string::npos);
}

}  // namespace
}  // namespace vidprune
