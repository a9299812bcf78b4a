// Smart rendering of the sources people have, each against the full job on
// the same edit: the same frames at the same instants, the same streams,
// tags and chapters, every sound track with its beeps where the full job
// puts them and as long; or, where it declines, the full job's result with
// the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "edit_engine/jobs/frame_job.h"
#include "edit_engine/jobs/segment_job.h"
#include "edit_engine/smart/smart_jobs.h"
#include "edit_engine/smart/x264_settings.h"
#include "media_tools/ffmpeg/picture_packets.h"
#include "media_tools/process/process.h"
#include "media_tools/text/utf8_path.h"
#include "tests/edit_engine/frame_index.h"
#include "tests/tools/scratch_dir.h"

namespace vidprune {
namespace {

namespace fs = std::filesystem;
using testing::fixture;
using testing::frame_indices;

// One sound track decoded: where its beeps begin and how long it lasts.
struct Sound {
  std::vector<double> onsets;
  double length = 0.0;
};

Sound sound_of(const std::string& video, int track) {
  constexpr int rate = 8000;
  const CmdResult r = run_cmd({"ffmpeg", "-nostdin", "-v", "error", "-i", video, "-map", "0:a:" + std::to_string(track),
                               "-ac", "1", "-ar", std::to_string(rate), "-f", "s16le", "-"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  Sound s;
  int quiet = rate;  // samples since the last loud one
  for (std::size_t i = 0; i + 1 < r.out.size(); i += 2) {
    const auto sample = static_cast<std::int16_t>(static_cast<unsigned char>(r.out[i]) |
                                                  static_cast<unsigned char>(r.out[i + 1]) << 8);
    if (std::abs(sample) > 4000) {
      if (quiet > rate / 10) s.onsets.push_back(static_cast<double>(i / 2) / rate);
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  s.length = static_cast<double>(r.out.size() / 2) / rate;
  return s;
}

// The streams with their languages, the file's title and the chapters, as
// ffprobe tells them.
std::string layout_of(const std::string& video) {
  const CmdResult r = run_cmd({"ffprobe", "-v", "error", "-show_entries",
                               "stream=codec_type,codec_name:stream_tags=language:format_tags=title:chapter=start_time,"
                               "end_time:chapter_tags=title",
                               "-of", "compact", video});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.out;
}

// The sound packets of one track: each one's data checksum.
std::vector<std::string> packet_hashes(const std::string& video, int track) {
  const CmdResult r = run_cmd({"ffprobe", "-v", "error", "-select_streams", "a:" + std::to_string(track),
                               "-show_data_hash", "CRC32", "-show_entries", "packet=data_hash", "-of", "csv=p=0",
                               video});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> hashes;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line != "\r") hashes.push_back(line);
  return hashes;
}

// The share of the output's sounding packets of a track (silence codes
// alike wherever it is: those whose data comes at most 3 times) that are
// the source's, bit for bit.
double copied_share(const std::string& src, const std::string& out, int track) {
  const std::vector<std::string> from = packet_hashes(src, track), to = packet_hashes(out, track);
  const std::set<std::string> source(from.begin(), from.end());
  std::map<std::string, int> seen;
  for (const std::string& h : to) ++seen[h];
  int sounding = 0, copied = 0;
  for (const std::string& h : to) {
    if (seen[h] > 3) continue;
    ++sounding;
    copied += source.count(h) ? 1 : 0;
  }
  return sounding == 0 ? 0.0 : static_cast<double>(copied) / sounding;
}

std::vector<double> frame_starts(const std::string& video) {
  const std::optional<PictureListing> listing = list_picture_packets(video, 0);
  EXPECT_TRUE(listing);
  return listing ? frame_times_of(*listing).starts : std::vector<double>{};
}

// Every picture file that appears in a smart run's scratch folder, kept by
// a hard link each time the run reports progress (each of its steps does as
// it ends, the scratch folder still there).
class ScratchWatch {
 public:
  ScratchWatch(fs::path out_dir, fs::path keep) : out_dir_(std::move(out_dir)), keep_(std::move(keep)) {
    fs::create_directories(keep_);
  }
  void look() {
    const std::lock_guard lock(mutex_);
    std::error_code ec;
    for (const auto& folder : fs::directory_iterator(out_dir_, ec)) {
      if (!folder.path().filename().string().starts_with(".vidprune-smart-")) continue;
      for (const auto& file : fs::directory_iterator(folder.path(), ec)) {
        const std::string ext = file.path().extension().string();
        const fs::path kept = keep_ / file.path().filename();
        if ((ext == ".mp4" || ext == ".ts" || ext == ".mkv") && !fs::exists(kept)) fs::create_hard_link(file, kept, ec);
      }
    }
  }
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const auto& file : fs::directory_iterator(keep_)) out.push_back(utf8_path(file.path()));
    return out;
  }

 private:
  fs::path out_dir_, keep_;
  std::mutex mutex_;
};

// How many pictures the files in the scratch folder held.
std::int64_t pictures_in_scratch(const ScratchWatch& watch) {
  std::int64_t n = 0;
  for (const std::string& file : watch.files()) n += std::ssize(frame_starts(file));
  return n;
}

// How many pictures of the source lie in the groups (from a keyframe to the
// next, in display order) that hold a deleted one: at most these are
// re-encoded, every other group is copied.
std::int64_t pictures_in_cut_groups(const std::string& src, const std::vector<TimeRange>& ranges,
                                    const std::vector<double>& frames) {
  const std::optional<PictureListing> listing = list_picture_packets(src, 0);
  if (!listing) return 0;
  // The keyframes' places in display order.
  std::vector<std::pair<std::int64_t, bool>> shown;
  for (const PicturePacket& p : listing->packets)
    if (p.pts && !p.discard) shown.emplace_back(*p.pts, p.key);
  std::sort(shown.begin(), shown.end());
  std::vector<std::size_t> keys;
  for (std::size_t i = 0; i < shown.size(); ++i)
    if (shown[i].second) keys.push_back(i);
  const auto group = [&](std::size_t i) { return std::upper_bound(keys.begin(), keys.end(), i) - keys.begin(); };
  const std::vector<double> starts = frame_times_of(*listing).starts;
  if (starts.size() != shown.size()) return 0;
  std::set<std::ptrdiff_t> cut;
  for (std::size_t i = 0; i < starts.size(); ++i)
    for (const TimeRange& range : ranges)
      if (starts[i] - starts[0] >= range.start - 1e-4 && starts[i] - starts[0] < range.end - 1e-4) cut.insert(group(i));
  for (const double at : frames) {
    std::size_t nearest = 0;
    for (std::size_t i = 0; i < starts.size(); ++i)
      if (std::abs(starts[i] - starts[0] - at) < std::abs(starts[nearest] - starts[0] - at)) nearest = i;
    cut.insert(group(nearest));
  }
  std::int64_t n = 0;
  for (std::size_t i = 0; i < starts.size(); ++i) n += static_cast<std::int64_t>(cut.count(group(i)));
  return n;
}

// One frame of a decoded picture: its planes at 16 bits a sample.
using Picture = std::string;

// Every frame of a video as it is stored (not turned by its rotation), at
// 10 bits 4:2:0 however it was made.
std::vector<Picture> pictures_of(const std::string& video) {
  const CmdResult r = run_cmd({"ffmpeg", "-nostdin", "-v", "error", "-noautorotate", "-i", video, "-map", "0:v:0",
                               "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "yuv420p10le", "-"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  constexpr std::size_t size = 320 * 64 * 3;  // 1.5 samples a pixel, 2 bytes each
  std::vector<Picture> pictures;
  for (std::size_t at = 0; at + size <= r.out.size(); at += size) pictures.push_back(r.out.substr(at, size));
  EXPECT_EQ(r.out.size() % size, 0u);
  return pictures;
}

// The source frame a picture of the index fixtures shows (see frame_index.h).
int index_shown(const Picture& p) {
  int index = 0;
  for (int k = 0; k < 10; ++k) {
    const std::size_t at = 2 * (32 * 320 + k * 32 + 16);
    if ((static_cast<unsigned char>(p[at]) | static_cast<unsigned char>(p[at + 1]) << 8) > 512) index |= 1 << k;
  }
  return index;
}

// Every frame of a result against the source's frame that it shows: the
// same bit for bit, or (encoded again) within a few levels of it on
// average. Decoded with parameter sets other than its own, a picture is
// far off. Returns how many are not the source's bit for bit.
std::int64_t pictures_not_copied(const std::string& src, const std::string& out) {
  const std::vector<Picture> source = pictures_of(src), result = pictures_of(out);
  std::int64_t encoded = 0;
  for (std::size_t i = 0; i < result.size(); ++i) {
    const int shown = index_shown(result[i]);
    if (shown >= std::ssize(source)) {
      ADD_FAILURE() << "frame " << i << " shows no frame of the source";
      continue;
    }
    const Picture& want = source[static_cast<std::size_t>(shown)];
    if (result[i] == want) continue;
    ++encoded;
    double off = 0.0;
    for (std::size_t at = 0; at + 1 < want.size(); at += 2) {
      const int a = static_cast<unsigned char>(want[at]) | static_cast<unsigned char>(want[at + 1]) << 8;
      const int b = static_cast<unsigned char>(result[i][at]) | static_cast<unsigned char>(result[i][at + 1]) << 8;
      off += std::abs(a - b);
    }
    EXPECT_LT(off / static_cast<double>(want.size() / 2), 4.0) << "frame " << i << " (source frame " << shown << ")";
  }
  return encoded;
}

// How many packets of a video hold a unit of the reserved type 22 (HEVC's
// first reserved IRAP type), which no output may hold.
std::int64_t reserved_units(const std::string& video) {
  const CmdResult r = run_cmd({"ffmpeg", "-nostdin", "-v", "error", "-i", video, "-map", "0:v:0", "-c", "copy",
                               "-bsf:v", "filter_units=pass_types=22", "-f", "framecrc", "-"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::int64_t n = 0;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) n += !line.empty() && line[0] != '#' && line != "\r";
  return n;
}

struct SourceCase {
  const char* name;
  const char* source;
  std::vector<TimeRange> ranges;  // none: the frames below
  std::vector<double> frames;
  const char* declined;  // "" where smart rendering takes the source
  bool copies_sound = false;  // its AAC packets copied where no cut comes near
};

class SmartSourceTest : public ::testing::TestWithParam<SourceCase> {
 protected:
  void SetUp() override {
    fs::create_directories(root / "smart");
    fs::create_directories(root / "full");
  }
  const testing::ScratchDir scratch{"sources"};
  const fs::path root = scratch.path();
};

TEST_P(SmartSourceTest, KeepsWhatTheFullJobKeeps) {
  const SourceCase& c = GetParam();
  const std::string src = fixture(c.source);
  const std::string smart_dir = utf8_path(root / "smart"), full_dir = utf8_path(root / "full");
  const bool by_range = !c.ranges.empty();
  ScratchWatch watch(root / "smart", root / "scratch");
  const RunHooks hooks{[&watch](double) { watch.look(); }, nullptr};
  const JobResult smart = by_range
                              ? smart_delete_ranges(src, c.ranges, true, smart_dir, hooks, nullptr, SmartWhen::Possible)
                              : smart_delete_frames(src, c.frames, true, smart_dir, hooks, false, SmartWhen::Possible);
  const JobResult full = by_range ? process_delete_ranges(src, c.ranges, true, full_dir)
                                  : process_delete_frames(src, c.frames, true, full_dir);
  EXPECT_EQ(smart.smart, std::string(c.declined).empty()) << smart.smart_declined;
  EXPECT_EQ(smart.smart_declined, c.declined);
  // The copied stretches go from the source straight into the output.
  if (smart.smart) {
    const std::int64_t cut = pictures_in_cut_groups(src, c.ranges, c.frames);
    EXPECT_LE(pictures_in_scratch(watch), cut);
    // Every other frame is the source's, bit for bit.
    EXPECT_LE(pictures_not_copied(src, smart.output_path), cut);
    EXPECT_EQ(reserved_units(smart.output_path), 0);
  }

  EXPECT_EQ(frame_indices(smart.output_path), frame_indices(full.output_path));
  const std::vector<double> got = frame_starts(smart.output_path), want = frame_starts(full.output_path);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], 0.0015) << "frame " << i;

  EXPECT_EQ(layout_of(smart.output_path), layout_of(full.output_path));
  const CmdResult audio = run_cmd({"ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
                                   "stream=index", "-of", "csv=p=0", full.output_path});
  // Each one's index (MPEG-TS lists them again in their program).
  std::set<std::string> indices;
  std::istringstream lines(audio.out);
  for (std::string line; std::getline(lines, line);)
    if (line.find_first_of("0123456789") != std::string::npos) indices.insert(line);
  const std::size_t tracks = indices.size();
  for (std::size_t t = 0; t < tracks; ++t) {
    SCOPED_TRACE("sound track " + std::to_string(t));
    const Sound s = sound_of(smart.output_path, static_cast<int>(t)), f = sound_of(full.output_path, static_cast<int>(t));
    EXPECT_NEAR(s.length, f.length, 0.03);
    // Copied packets lie on the output's grid of AAC frames: each copied
    // stretch within half a frame (512 samples at 48 kHz) of the full job's
    // exact cut.
    const double within = 0.003 + (c.copies_sound ? 512.0 / 48000 : 0.0);
    ASSERT_EQ(s.onsets.size(), f.onsets.size());
    for (std::size_t i = 0; i < s.onsets.size(); ++i) EXPECT_NEAR(s.onsets[i], f.onsets[i], within) << "beep " << i;
    // Copied: nearly every packet is the source's, bit for bit; encoded whole: none.
    const double share = copied_share(src, smart.output_path, static_cast<int>(t));
    if (c.copies_sound) EXPECT_GT(share, 0.5);
    else EXPECT_LT(share, 0.2);
  }
}

// index25_gop50 and its remuxes: a keyframe every 50 frames at 25 fps; the
// range takes frames 55..64 out of the second group. index_vfr_gop20: 25,
// then 50 fps, then a frame every 60 ms, a keyframe every 20 frames. Smart
// rendering is asked for wherever it can run: on sources this small the
// full job is faster.
INSTANTIATE_TEST_SUITE_P(
    Sources, SmartSourceTest,
    ::testing::Values(
        SourceCase{"H264WithoutEncoderSettings", "index25_gop50_nosei.mp4", {{2.2, 2.6}}, {}, "", true},
        SourceCase{"FragmentedMp4", "index25_gop50_frag.mp4", {{2.2, 2.6}}, {}, "", true},
        SourceCase{"MatroskaPictureAfterItsStart", "index25_gop50.mkv", {{2.2, 2.6}}, {}, "", true},
        SourceCase{"PictureHalfASecondAfterTheSound", "index25_gop50_late.mp4", {{2.7, 3.1}}, {}, "", true},
        SourceCase{"Mp4TimelineFromOneSecond", "index25_gop50_offset.mp4", {{2.2, 2.6}}, {}, ""},
        SourceCase{"MatroskaTimelineFromOneSecondFrames", "index25_gop50_offset.mkv", {}, {2.2, 7.3}, ""},
        SourceCase{"SoundOutlastingThePicture", "index25_gop50_tail.mp4", {{2.2, 2.6}}, {}, "", true},
        SourceCase{"SoundOutlastingThePictureFrames", "index25_gop50_tail.mp4", {}, {2.2, 7.3}, "", true},
        SourceCase{"TwoTracksSubtitlesChaptersTags", "index25_gop50_obs.mkv", {{2.2, 2.6}}, {}, "", true},
        SourceCase{"TwoTracksInMp4", "index25_gop50_two.mp4", {{2.2, 2.6}}, {}, "", true},
        SourceCase{"HoleInTheSound", "index25_gop50_hole.mp4", {{2.2, 2.6}}, {}, "", true},
        SourceCase{"SoundOfAnotherCodecEncodedWhole", "index25_gop50_ac3.mp4", {{2.2, 2.6}}, {}, ""},
        SourceCase{"VariableRate", "index_vfr_gop20.mp4", {{1.19, 1.29}}, {}, "", true},
        SourceCase{"VariableRateFrames", "index_vfr_gop20.mp4", {}, {2.1, 2.4}, "", true},
        SourceCase{"HevcInMp4", "index25_gop50_hevc.mp4", {{2.2, 2.6}}, {}, "", true},
        SourceCase{"HevcFramesInMatroska", "index25_gop50_hevc.mkv", {}, {2.2, 7.3}, "", true},
        SourceCase{"HevcQuickTimeDeclined", "index25_gop50_hevc.mov", {{2.2, 2.6}}, {}, "HEVC hvc1 输出无法安全拼接"},
        SourceCase{"MpegTs", "index25_gop50.ts", {{2.2, 2.6}}, {}, ""},
        SourceCase{"MpegTsFrames", "index25_gop50.ts", {}, {2.2, 7.3}, ""},
        SourceCase{"MpegTsClockWrapping", "index25_gop50_wrap.ts", {{0.5, 0.7}, {2.2, 2.6}}, {}, ""},
        SourceCase{"HevcInMpegTs", "index25_gop50_hevc.ts", {{2.2, 2.6}}, {}, ""},
        SourceCase{"M2tsWithACommaInItsName", "index25_gop50,1.m2ts", {{2.2, 2.6}}, {}, ""},
        SourceCase{"InterlacedMpegTs", "index25_gop50_interlaced.mts", {{2.2, 2.6}}, {}, ""},
        SourceCase{"InterlacedMp4", "index25_gop50_interlaced.mp4", {{2.2, 2.6}}, {}, "", true},
        SourceCase{"InterlacedBottomFirstMatroska", "index25_gop50_bff.mkv", {}, {2.2, 7.3}, "", true},
        SourceCase{"OtherCodecDeclined", "index25_gop50_mpeg4.mp4", {{2.2, 2.6}}, {}, "编码 mpeg4 不能智能拼接"},
        // Every group touched: as many encoded pieces as groups.
        SourceCase{"FramesOutOfEveryGroup", "index25_gop50.mp4", {}, {0.5, 2.5, 4.5, 6.5, 8.5, 10.5}, "", true},
        // Only frame 0 is a cut point: one copy reaches up to the range, its
        // read from the source must not stop at a later keyframe.
        SourceCase{"HevcOpenGroups", "index25_gop50_hevc_open.mp4", {{7.3, 9.1}}, {}, "", true},
        // The first piece encoded: the join still puts the source's
        // parameter sets before the copies' keyframes.
        SourceCase{"HevcCutAtTheStart", "index25_gop50_hevc.mp4", {{0.0, 0.3}}, {}, "", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A phone's HEVC (10-bit, unevenly spaced frames, turned a quarter, its
// parameter sets in the sample entry alone) joins exactly: every frame the
// source's bit for bit but those encoded again, each at the full job's
// instant, and the picture still turned.
TEST(SmartHevc, APhonesVideoJoinsExactly) {
  const testing::ScratchDir scratch("phone");
  const fs::path smart_dir = scratch.path() / "smart", full_dir = scratch.path() / "full";
  fs::create_directories(smart_dir);
  fs::create_directories(full_dir);
  const std::string src = fixture("index_vfr_gop20_hevc.mp4");
  const std::vector<TimeRange> cut = {{1.19, 1.29}};
  const JobResult smart = smart_delete_ranges(src, cut, true, utf8_path(smart_dir), {}, nullptr, SmartWhen::Possible);
  const JobResult full = process_delete_ranges(src, cut, true, utf8_path(full_dir));
  ASSERT_TRUE(smart.smart) << smart.smart_declined;

  const std::int64_t encoded = pictures_not_copied(src, smart.output_path);
  EXPECT_GT(encoded, 0);
  EXPECT_LE(encoded, pictures_in_cut_groups(src, cut, {}));
  const std::vector<double> got = frame_starts(smart.output_path), want = frame_starts(full.output_path);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], 0.0015) << "frame " << i;
  // (On Windows its lines end in CR LF.)
  const auto turn = [](const std::string& video) {
    std::string out = run_cmd({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                               "stream=codec_tag_string:stream_side_data=rotation", "-of", "compact", video})
                          .out;
    std::erase(out, '\r');
    return out;
  };
  EXPECT_EQ(turn(smart.output_path), "stream|codec_tag_string=hev1|side_data|rotation=90\n\n");
  EXPECT_EQ(reserved_units(smart.output_path), 0);
}

// The re-encoded frames carry the source's colour tags, H.264 and HEVC: every
// frame of the result, those around the cut included.
TEST(SmartColourTags, EncodedFramesKeepTheSourcesTags) {
  const testing::ScratchDir scratch("colour");
  const fs::path out = scratch.path();
  for (const char* name : {"index25_gop50_colour.mp4", "index25_gop50_hevc_colour.mkv"}) {
    SCOPED_TRACE(name);
    const TimeRange cut[] = {{2.2, 2.6}};
    const JobResult r = smart_delete_ranges(fixture(name), cut, true, utf8_path(out), {}, nullptr, SmartWhen::Possible);
    EXPECT_TRUE(r.smart) << r.smart_declined;
    const CmdResult tags = run_cmd({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                    "frame=color_primaries,color_transfer,color_space,color_range", "-of", "csv=p=0",
                                    r.output_path});
    ASSERT_EQ(tags.exit_code, 0) << tags.err;
    std::istringstream lines(tags.out);
    int frames = 0;
    // One line a frame (and blank lines between them where a frame has side
    // data); on Windows each ends in CR LF.
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      ASSERT_EQ(line.substr(0, line.find_last_not_of(',') + 1), "pc,bt709,bt709,bt709") << "frame " << frames;
      ++frames;
    }
    EXPECT_EQ(frames, 290);
  }
}

// x264's note of its settings is read from MPEG-TS and M2TS as from MP4,
// though TS headers cut the packet's bytes every 188 bytes.
TEST(SmartX264Note, ReadFromMpegTsAsFromMp4) {
  const auto options_of = [](const std::string& video) -> std::optional<std::string> {
    const std::optional<PictureListing> l = list_picture_packets(video, 0);
    if (!l) return std::nullopt;
    const bool ts = l->container == "mpegts";
    return read_x264_options(video, l->first_packet_pos, l->first_packet_size,
                             ts ? static_cast<int>(std::strtol(l->stream_id.c_str(), nullptr, 0)) : -1);
  };
  const std::optional<std::string> mp4 = options_of(fixture("index25_gop50.mp4"));
  ASSERT_TRUE(mp4);
  EXPECT_NE(mp4->find("keyint=50"), std::string::npos) << *mp4;
  for (const char* name : {"index25_gop50.ts", "index25_gop50,1.m2ts"}) EXPECT_EQ(options_of(fixture(name)), mp4) << name;
}

// Interlaced sources: the re-encoded frames are coded as fields like the
// copied ones (a piece coded as whole frames would stand out as progressive
// frames among interlaced ones), and the result keeps the source's field order.
TEST(SmartFields, EncodedFramesAreFieldsAsTheSourcesAre) {
  const testing::ScratchDir scratch("fields");
  const auto field_order = [](const std::string& video) {
    return run_cmd({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=field_order", "-of",
                    "csv=p=0", video})
        .out;
  };
  for (const char* name : {"index25_gop50_interlaced.mts", "index25_gop50_interlaced.mp4", "index25_gop50_bff.mkv"}) {
    SCOPED_TRACE(name);
    const TimeRange cut[] = {{2.2, 2.6}};
    const JobResult r =
        smart_delete_ranges(fixture(name), cut, true, utf8_path(scratch.path()), {}, nullptr, SmartWhen::Possible);
    EXPECT_TRUE(r.smart) << r.smart_declined;
    EXPECT_EQ(field_order(r.output_path), field_order(fixture(name)));
    const CmdResult frames = run_cmd({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                      "frame=interlaced_frame", "-of", "csv=p=0", r.output_path});
    ASSERT_EQ(frames.exit_code, 0) << frames.err;
    std::istringstream lines(frames.out);
    int n = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.find_first_of("01") == std::string::npos) continue;  // blank lines between frames with side data
      EXPECT_EQ(line.substr(0, 1), "1") << "frame " << n;
      ++n;
    }
    EXPECT_EQ(n, 290);
  }
}

}  // namespace
}  // namespace vidprune
