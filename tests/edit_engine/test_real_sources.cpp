// The kinds of files people have, each made small (160x96, 3 s, every frame
// showing its index as a barcode, a beep at every whole second of its sound),
// run through both jobs and checked against the source: exactly the frames
// the rules leave, each beep on the frame it sounded with, every subtitle cue
// and chapter with the frames it was shown with, and what the source is
// (codec, bit depth and chroma, fields, pixel shape, every sound and
// subtitle track, names and languages) still what it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "edit_engine/jobs/frame_job.h"
#include "edit_engine/video_sequence.h"
#include "edit_engine/jobs/segment_job.h"
#include "edit_engine/smart/smart_jobs.h"
#include "media_tools/ffmpeg/probe.h"
#include "media_tools/process/process.h"
#include "media_tools/text/text.h"
#include "media_tools/text/utf8_path.h"
#include "edit_engine/jobs/job_steps.h"
#include "edit_engine/output/scratch_files.h"
#include "tests/edit_engine/frame_index.h"
#include "tests/media_tools/error_of.h"
#include "tests/tools/scratch_dir.h"

namespace vidprune {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

constexpr double FPS = 25.0;

// The barcode: bit k of the frame index in the k-th 20-pixel column, white = 1.
const std::string BARCODE =
    "color=c=black:s=160x96:r=25:d=3,format=gray,geq=lum='255*mod(floor(N/pow(2\\,floor(X/20)))\\,2)'";
// A 40 ms beep at every whole second of the sound.
const std::string BEEPS = "aevalsrc='0.5*sin(2*PI*1000*t)*lt(mod(t\\,1)\\,0.04)':s=48000:d=3";

struct Source {
  std::string name;
  Strings make;  // ffmpeg's arguments after its inputs: the barcode is input 0, the beeps input 1
  Strings inputs_before = {};  // options before the first input
  Strings sound_options = {};  // options before the sound input
  bool rotated = false;        // shown turned a quarter clockwise (see turn_quarter)
  std::string from = {};       // both inputs this source (made before) instead of the generators
  Strings more_inputs = {};    // more inputs (side files by name)
  Strings more_maps = {};      // and their maps
  Strings notes = {};          // what the jobs say they could not keep
  bool in_table = true;        // run through the table's two tests
};

void PrintTo(const Source& s, std::ostream* os) { *os << s.name; }

const Strings H264 = {"-c:v", "libx264", "-preset", "ultrafast"};
const Strings AAC = {"-c:a", "aac", "-b:a", "64k"};

// Names and languages as a recorder writes them.
const Strings STREAM_TAGS = {"-metadata", "title=Recording", "-metadata", "creation_time=2024-05-01T10:00:00Z",
                             "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=deu",
                             "-metadata:s:a:1", "title=Mic", "-disposition:a:1", "0"};

// The second subtitle track named and forced, as a recorder's captions are.
const Strings SUBTITLE_TAGS = {"-metadata:s:s:1", "language=chi", "-metadata:s:s:1", "title=Captions",
                               "-disposition:s:1", "forced"};

Strings cat(std::initializer_list<Strings> parts) {
  Strings all;
  for (const Strings& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// H.264 and AAC with each frame at the instant `seconds` (of N, the frame's
// index) gives it, kept as it is.
Strings vfr(const std::string& seconds) {
  return cat({{"-vf", "settb=1/90000,setpts='(" + seconds + ")/TB'", "-fps_mode", "passthrough", "-enc_time_base:v",
               "1/90000"},
              H264, {"-pix_fmt", "yuv420p"}, AAC});
}

const std::vector<Source>& sources() {
  static const std::vector<Source> list = {
      {"h264.mp4", cat({H264, {"-pix_fmt", "yuv420p"}, AAC})},
      {"h264_10bit.mp4", cat({H264, {"-pix_fmt", "yuv420p10le"}, AAC})},
      {"h264_422.mkv", cat({H264, {"-pix_fmt", "yuv422p"}, AAC})},
      {"h264_444.mov", cat({H264, {"-pix_fmt", "yuv444p"}, AAC})},
      {"hevc.mp4", {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error", "-pix_fmt",
                    "yuv420p", "-tag:v", "hvc1", "-c:a", "aac", "-b:a", "64k"}},
      {"hevc_10bit.mkv", {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error",
                          "-pix_fmt", "yuv420p10le", "-c:a", "aac", "-b:a", "64k"}},
      {.name = "vp9_webvtt.webm",
       .make = {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-pix_fmt", "yuv420p", "-c:a",
                "libopus", "-c:s", "webvtt"},
       .more_inputs = {"-i", "subs.srt"},
       .more_maps = {"-map", "2:s"}},
      {"mjpeg_pcm.avi", {"-c:v", "mjpeg", "-q:v", "3", "-pix_fmt", "yuvj420p", "-c:a", "pcm_s16le"}},
      {"h264.ts", cat({H264, {"-pix_fmt", "yuv420p", "-bf", "2"}, AAC})},
      {.name = "rotated.mp4", .make = cat({H264, {"-pix_fmt", "yuv420p"}, AAC}), .rotated = true},
      {"anamorphic.mp4", cat({{"-vf", "setsar=4/3"}, H264, {"-pix_fmt", "yuv420p"}, AAC})},
      {"interlaced.mp4", cat({{"-vf", "setfield=tff", "-flags", "+ildct+ilme"}, H264,
                              {"-x264-params", "tff=1", "-pix_fmt", "yuv420p"}, AAC})},
      {"open_gop.mkv", {"-c:v", "libx264", "-preset", "veryfast", "-x264-params", "open-gop=1:keyint=20:bframes=3",
                        "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "64k"}},
      // Sound that starts half a second after the picture, a file whose
      // timeline starts at 1 s, a picture that starts half a second after
      // the sound (an edit list).
      {.name = "sound_late.mp4", .make = cat({H264, {"-pix_fmt", "yuv420p"}, AAC}),
       .sound_options = {"-itsoffset", "0.5"}},
      {"start_offset.mkv", cat({H264, {"-pix_fmt", "yuv420p", "-output_ts_offset", "1.0"}, AAC})},
      // A screen recording's two sound tracks (the second one a quarter of a
      // second late), subtitles (SubRip and styled ASS, named, one forced),
      // names, languages, chapters, a font.
      {.name = "screen_recording.mkv",
       .make = cat({H264, {"-pix_fmt", "yuv420p"}, AAC, STREAM_TAGS, SUBTITLE_TAGS,
                    {"-c:s:0", "srt", "-c:s:1", "ass", "-attach", "font.ttf", "-metadata:s:t", "mimetype=font/ttf"}}),
       .more_inputs = {"-itsoffset", "0.25", "-f", "lavfi", "-i", BEEPS, "-i", "subs.srt", "-i", "three_chapters.txt",
                       "-i", "styled.ass"},
       .more_maps = {"-map", "2:a", "-map", "3:s", "-map", "5:s", "-map_chapters", "4"}},
      {.name = "screen_recording.mp4",
       .make = cat({H264, {"-pix_fmt", "yuv420p"}, AAC, STREAM_TAGS, SUBTITLE_TAGS, {"-c:s", "mov_text"}}),
       .more_inputs = {"-itsoffset", "0.25", "-f", "lavfi", "-i", BEEPS, "-i", "subs.srt", "-i", "three_chapters.txt",
                       "-i", "styled.ass"},
       .more_maps = {"-map", "2:a", "-map", "3:s", "-map", "5:s", "-map_chapters", "4"}},
      {.name = "silent.mp4", .make = cat({H264, {"-pix_fmt", "yuv420p", "-an"}})},
      // Variable frame rates: a switch from 25 to 50 to about 17 fps; a
      // screen recording that stalls twice; a phone's jitter with a gap.
      {"vfr_switch.mp4", vfr("if(lt(N,25),N*0.04,if(lt(N,50),1+(N-25)*0.02,1.5+(N-50)*0.06))")},
      {"vfr_screen.mkv", vfr("N*0.03+0.4*gte(N,30)+0.3*gte(N,55)")},
      {"vfr_phone.mov", vfr("N*0.038+0.01*mod(N,3)+0.1*gte(N,40)")},
      // As screen recorders and browsers write them: a fragmented MP4, an
      // MP4 without an edit list, a WebM without a duration or cues (as if
      // written to a pipe).
      {"fragmented.mp4", cat({H264, {"-pix_fmt", "yuv420p"}, AAC, {"-movflags", "frag_keyframe+empty_moov"}})},
      {"no_edit_list.mp4", cat({H264, {"-pix_fmt", "yuv420p"}, AAC, {"-use_editlist", "0"}})},
      {"browser.webm", {"-c:v", "libvpx", "-deadline", "realtime", "-cpu-used", "8", "-c:a", "libopus", "-live", "1"}},
      // Holes in the sound: 0.6 s of it gone from 0.3 s on (the table's
      // range begins inside the hole, its dropped frames 10 and 11 lie in
      // it), and two packets gone after the first one.
      {"sound_dropout.mp4",
       cat({H264, {"-pix_fmt", "yuv420p", "-af", "asetnsamples=1024,aselect='not(between(t\\,0.3\\,0.9))'"}, AAC})},
      {"sound_hole.mkv", cat({H264, {"-pix_fmt", "yuv420p", "-af", "asetnsamples=1024,aselect='not(between(n\\,1\\,2))'"},
                              AAC})},
      // A camera's sound that goes on 2 s after the picture; an MPEG-TS whose
      // clock wraps 1.5 s in.
      {"sound_outlasts.mov", cat({H264, {"-pix_fmt", "yuv420p", "-af", "apad=pad_dur=2"}, AAC})},
      {"wrapping_clock.ts", cat({H264, {"-pix_fmt", "yuv420p", "-bf", "2", "-output_ts_offset", "95440.8"}, AAC})},
      // One sound track with the picture, subtitles and chapters: all that
      // smart rendering would take, but for the subtitles and chapters.
      {.name = "subtitled.mp4",
       .make = cat({{"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p"}, AAC, {"-c:s", "mov_text"}}),
       .more_inputs = {"-i", "subs.srt", "-i", "three_chapters.txt"},
       .more_maps = {"-map", "2:s", "-map_chapters", "3"},
       .in_table = false},
      {.name = "one_track_font.mkv",
       .make = cat({H264, {"-pix_fmt", "yuv420p"}, AAC, {"-attach", "font.ttf", "-metadata:s:t", "mimetype=font/ttf"}}),
       .in_table = false},
      // A single picture over three seconds of sound.
      {.name = "one_frame.mp4", .make = cat({{"-vf", "trim=end_frame=1"}, H264, {"-pix_fmt", "yuv420p"}, AAC}),
       .in_table = false},
      {.name = "one_frame.mkv", .make = cat({{"-vf", "trim=end_frame=1"}, H264, {"-pix_fmt", "yuv420p"}, AAC}),
       .in_table = false},  // Matroska keeps no count of frames
      {.name = "picture_late.mp4", .make = {"-c", "copy"}, .inputs_before = {"-itsoffset", "0.5"},
       .from = "h264.mp4"},
      // Its index at the front, as downloads are (cut short by a test).
      {.name = "faststart.mp4", .make = {"-c", "copy", "-movflags", "+faststart"}, .from = "h264.mp4",
       .in_table = false},
      // Matroska whose picture starts 23 ms in, after its primed sound.
      {.name = "sound_44k.mkv", .make = cat({H264, {"-pix_fmt", "yuv420p", "-ar", "44100"}, AAC}), .in_table = false},
  };
  return list;
}

std::string real_dir() { return testing::fixture("real-sources"); }
std::string path_of(const std::string& name) { return real_dir() + "/" + name; }

// Writes a quarter turn into the display matrix of the first track header of
// an MP4 file, as a phone held upright does (ffmpeg 5.1 writes none when it
// encodes).
void turn_quarter(const std::string& path) {
  std::fstream f(native_path(path), std::ios::in | std::ios::out | std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const std::size_t box = bytes.find("tkhd") - 4;
  ASSERT_EQ(bytes[box + 8], 0) << "a version 0 track header";
  // a b u / c d v / x y w in 16.16 (2.30 for u v w), big-endian: a quarter turn.
  const std::int32_t matrix[9] = {0, 0x10000, 0, -0x10000, 0, 0, 0, 0, 0x40000000};
  f.seekp(static_cast<std::streamoff>(box + 48));
  for (std::int32_t v : matrix) {
    const auto u = static_cast<std::uint32_t>(v);
    const char be[4] = {static_cast<char>(u >> 24), static_cast<char>(u >> 16), static_cast<char>(u >> 8),
                        static_cast<char>(u)};
    f.write(be, 4);
  }
  ASSERT_TRUE(f.good());
}

// The subtitles, the chapters and the "font" of the sources with more streams.
const std::map<std::string, std::string> side_files = {
    {"subs.srt", "1\n00:00:00,200 --> 00:00:00,700\nfirst\n\n2\n00:00:02,000 --> 00:00:02,600\nlast\n"},
    // The middle chapter lies inside the table's range cut.
    {"three_chapters.txt", ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=600\ntitle=One\n"
                           "[CHAPTER]\nTIMEBASE=1/1000\nSTART=600\nEND=1200\ntitle=Cut\n"
                           "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1200\nEND=3000\ntitle=Two\n"},
    // Events across the range cut and the dropped frames, inside the cut,
    // inside the dropped frames 10 and 11, and after both.
    {"styled.ass", "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\nFormat: Name, Fontname, Fontsize, "
                   "PrimaryColour\nStyle: Yellow,Arial,20,&H00FFFF\n\n[Events]\nFormat: Layer, Start, End, "
                   "Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
                   "Dialogue: 0,0:00:00.30,0:00:01.60,Yellow,,0,0,0,,across\n"
                   "Dialogue: 0,0:00:00.80,0:00:01.00,Yellow,,0,0,0,,cut away\n"
                   "Dialogue: 0,0:00:00.41,0:00:00.47,Yellow,,0,0,0,,dropped\n"
                   "Dialogue: 0,0:00:02.20,0:00:02.80,Yellow,,0,0,0,,{\\i1}after{\\i0}\n"},
    {"font.ttf", "not really a font"},
};

// Makes every source once (kept between runs). CTest runs each test as a
// process of its own, several at once: each process writes under names of
// its own and renames into place, so that none reads a file half written.
class RealSources : public ::testing::Environment {
 public:
  void SetUp() override {
    fs::create_directories(real_dir());
    const std::string tag = vidprune::unique_tag();
    for (const auto& [name, text] : side_files) {
      if (fs::exists(native_path(path_of(name)))) continue;
      const std::string tmp = real_dir() + "/tmp." + tag + "." + name;
      std::ofstream(native_path(tmp), std::ios::binary) << text;
      fs::rename(native_path(tmp), native_path(path_of(name)));
    }
    for (const Source& s : sources()) {
      if (fs::exists(path_of(s.name))) continue;
      Strings cmd = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
      cmd.insert(cmd.end(), s.inputs_before.begin(), s.inputs_before.end());
      Strings made = s.make;
      for (std::string& arg : made)
        if (side_files.contains(arg)) arg = path_of(arg);
      const Strings picture = s.from.empty() ? Strings{"-f", "lavfi", "-i", BARCODE} : Strings{"-i", path_of(s.from)};
      const Strings sound = s.from.empty() ? Strings{"-f", "lavfi", "-i", BEEPS} : Strings{"-i", path_of(s.from)};
      cmd.insert(cmd.end(), picture.begin(), picture.end());
      cmd.insert(cmd.end(), s.sound_options.begin(), s.sound_options.end());
      cmd.insert(cmd.end(), sound.begin(), sound.end());
      for (const std::string& arg : s.more_inputs) cmd.push_back(side_files.contains(arg) ? path_of(arg) : arg);
      cmd.insert(cmd.end(), {"-map", "0:v", "-map", "1:a"});
      cmd.insert(cmd.end(), s.more_maps.begin(), s.more_maps.end());
      cmd.insert(cmd.end(), made.begin(), made.end());
      const std::string tmp = real_dir() + "/tmp." + tag + "." + s.name;
      cmd.push_back(tmp);
      const CmdResult r = run_cmd(cmd);
      ASSERT_EQ(r.exit_code, 0) << s.name << ": " << r.err;
      if (s.rotated) turn_quarter(tmp);
      fs::rename(native_path(tmp), native_path(path_of(s.name)));
    }
  }
};
const auto* const real_sources = ::testing::AddGlobalTestEnvironment(new RealSources);

// --- reading a file back ---------------------------------------------------

// Each frame's picture, decoded the way a player shows it (turned by its
// rotation) and shrunk to 32x32 grey.
std::vector<std::string> pictures(const std::string& path) {
  const CmdResult r = run_cmd({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:v:0", "-vf",
                               "scale=32:32:flags=area,format=gray", "-fps_mode", "passthrough", "-f", "rawvideo",
                               "-"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> frames;
  for (std::size_t at = 0; at + 1024 <= r.out.size(); at += 1024) frames.push_back(r.out.substr(at, 1024));
  return frames;
}

int difference(const std::string& a, const std::string& b) {
  int sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    sum += std::abs(static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]));
  return sum;
}

// The source frame that each frame of the output shows (the closest picture;
// barcodes one bit apart differ by about 30000).
std::vector<int> source_frames(const std::vector<std::string>& source, const std::string& output) {
  std::vector<int> found;
  for (const std::string& picture : pictures(output)) {
    int best = -1, best_diff = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
      const int d = difference(picture, source[i]);
      if (best < 0 || d < best_diff) best = static_cast<int>(i), best_diff = d;
    }
    EXPECT_LT(best_diff, 8000) << "frame " << found.size() << " is no frame of the source";
    found.push_back(best);
  }
  return found;
}

// The instants of the first video stream's frames on the file's timeline,
// which starts at the container's start.
std::vector<double> frame_times(const std::string& path) {
  const CmdResult r = run_cmd({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                               "frame=best_effort_timestamp_time", "-of", "default=nw=1:nk=1", path});
  std::vector<double> times;
  std::size_t at = 0;
  while (at < r.out.size()) {
    const std::size_t end = std::min(r.out.find('\n', at), r.out.size());
    const std::string line = r.out.substr(at, end - at);
    if (!line.empty()) times.push_back(std::atof(line.c_str()));
    at = end + 1;
  }
  std::sort(times.begin(), times.end());
  const double start = std::atof(ffprobe_json(path, "format=start_time")["format"].value("start_time", "0").c_str());
  for (double& t : times) t -= start;
  return times;
}

// The beeps of a sound track on the file's timeline (the sound decoded from
// the timeline's start by its timestamps, silence before it and in its
// holes) and where the sound ends.
struct Sound {
  std::vector<double> beeps;
  double end = 0;
};
Sound sound_of(const std::string& path, int track) {
  constexpr int rate = 8000;
  const CmdResult r = run_cmd({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:a:" + std::to_string(track),
                               "-af", "aresample=min_hard_comp=0.001:first_pts=0", "-ac", "1", "-ar", std::to_string(rate), "-f",
                               "s16le", "-"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  Sound s;
  std::int64_t last_loud = -rate;
  for (std::size_t i = 0; i + 1 < r.out.size(); i += 2) {
    const auto v = static_cast<std::int16_t>(static_cast<unsigned char>(r.out[i]) |
                                             (static_cast<unsigned char>(r.out[i + 1]) << 8));
    const auto n = static_cast<std::int64_t>(i / 2);
    if (std::abs(v) < 4000) continue;
    if (n - last_loud > rate / 20) s.beeps.push_back(static_cast<double>(n) / rate);  // 50 ms of quiet before
    last_loud = n;
  }
  s.end = static_cast<double>(r.out.size() / 2) / rate;
  return s;
}

// Each beep as (the source frame it sounds with, how far into that frame);
// one before the first frame as how far before it, on that frame.
std::vector<std::pair<int, double>> beeps_on_frames(const Sound& sound, const std::vector<double>& times,
                                                    const std::vector<int>& frames) {
  std::vector<std::pair<int, double>> on;
  for (double b : sound.beeps) {
    auto shown = std::upper_bound(times.begin(), times.end(), b + 1e-4) - times.begin() - 1;
    if (shown < 0 && !frames.empty()) shown = 0;
    if (shown < 0 || shown >= std::ssize(frames)) continue;  // sound after the picture
    on.push_back({frames[shown], b - times[shown]});
  }
  return on;
}

// What must stay as it was, in one ffprobe run: the picture's codec, pixel
// format, fields and pixel shape (a turned picture comes out turned in its
// pixels, shown the same; the barcodes check that); the sound and subtitle
// tracks with their codecs, names, languages and dispositions; the
// attachments; the file's title and creation time.
struct Kind {
  std::string text;
  int sound_tracks = 0;
};
Kind kind_of(const std::string& path) {
  const nlohmann::json answer = ffprobe_json(
      path, "format_tags=title,creation_time:stream=codec_type,codec_name,pix_fmt,field_order,sample_aspect_ratio:"
            "stream_tags=language,title,mimetype:stream_disposition=default,forced");
  // A track's codec, names, languages and dispositions.
  const auto track = [](const nlohmann::json& s) {
    return s.value("codec_name", "") + " " + s.value("tags", nlohmann::json::object()).dump() + " " +
           s.value("disposition", nlohmann::json::object()).dump() + "\n";
  };
  Kind k;
  bool picture = false;
  for (const auto& s : answer["streams"]) {
    const std::string type = s.value("codec_type", "");
    if (type == "video" && !picture) {
      picture = true;
      k.text += "picture " + s.value("codec_name", "") + " " + s.value("pix_fmt", "") + " " +
                s.value("field_order", "") + " " + s.value("sample_aspect_ratio", "") + "\n";
    } else if (type == "audio") {
      ++k.sound_tracks;
      k.text += "sound " + track(s);
    } else if (type == "subtitle") {
      k.text += "subtitle " + track(s);
    } else if (type == "attachment") {
      k.text += "attachment " + s.value("tags", nlohmann::json::object()).dump() + "\n";
    }
  }
  return k;
}

// The cues of a subtitle track on the file's timeline, read back as SubRip.
std::vector<TimeRange> cues_of(const std::string& path, int track) {
  const CmdResult r = run_cmd(
      {"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:s:" + std::to_string(track), "-f", "srt", "-"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const auto clock = [](std::string t) {  // "00:00:02,600"
    t[8] = '.';
    return std::atoi(t.substr(0, 2).c_str()) * 3600 + std::atoi(t.substr(3, 2).c_str()) * 60 +
           std::atof(t.substr(6).c_str());
  };
  std::vector<TimeRange> cues;
  for (std::size_t at = r.out.find(" --> "); at != std::string::npos; at = r.out.find(" --> ", at + 1))
    cues.push_back({clock(r.out.substr(at - 12, 12)), clock(r.out.substr(at + 5, 12))});
  return cues;
}

// Where a moment of the source belongs in the output: from the first kept
// frame shown during it to the end of the last; none when every frame shown
// during it is gone.
std::optional<TimeRange> moment_in_output(const TimeRange& moment, const std::vector<double>& src_times,
                                          const std::vector<double>& out_times, const std::vector<int>& frames) {
  std::optional<TimeRange> shown;
  for (std::size_t j = 0; j < frames.size() && j < out_times.size(); ++j) {
    const double t = src_times[frames[j]];
    if (t < moment.start - 1e-6 || t >= moment.end - 1e-6) continue;
    if (!shown) shown = TimeRange{out_times[j], 0};
    shown->end = out_times[j] + 1 / FPS;
  }
  return shown;
}

// The subtitle cues and chapters of the output where the kept frames they
// were shown with lie, within a frame (ASS rounds to 10 ms); those whose
// frames are all gone gone too.
void check_subtitles_and_chapters(const std::string& src, const std::string& output,
                                  const std::vector<double>& src_times, const std::vector<double>& out_times,
                                  const std::vector<int>& frames) {
  constexpr double within = 1 / FPS + 0.006;
  const auto expect_moments = [&](const std::vector<TimeRange>& before, const std::vector<TimeRange>& after) {
    std::vector<TimeRange> want;
    for (const TimeRange& m : before)
      if (const auto shown = moment_in_output(m, src_times, out_times, frames)) want.push_back(*shown);
    ASSERT_EQ(after.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_NEAR(after[i].start, want[i].start, within) << i;
      EXPECT_NEAR(after[i].end, want[i].end, within) << i;
    }
  };
  int subtitle_tracks = 0;
  const nlohmann::json streams = ffprobe_json(src, "stream=codec_type")["streams"];  // outlives the loop
  for (const auto& s : streams)
    subtitle_tracks += s.value("codec_type", "") == "subtitle";
  for (int track = 0; track < subtitle_tracks; ++track) {
    SCOPED_TRACE("subtitle track " + std::to_string(track));
    expect_moments(cues_of(src, track), cues_of(output, track));
  }
  std::vector<TimeRange> before, after;
  std::vector<std::string> kept_titles, titles;
  for (const ChapterFacts& c : probe_media(src).chapters()) {
    before.push_back({c.start, c.end});
    if (moment_in_output(before.back(), src_times, out_times, frames)) kept_titles.push_back(c.title);
  }
  for (const ChapterFacts& c : probe_media(output).chapters()) {
    after.push_back({c.start, c.end});
    titles.push_back(c.title);
  }
  SCOPED_TRACE("chapters");
  EXPECT_EQ(titles, kept_titles);
  expect_moments(before, after);
}

// What decoding every frame reports (into frame checksums, which keep each
// frame's own time: the null output would complain of uneven frames that it
// puts on an even grid).
std::string decode_errors(const std::string& path) {
  const CmdResult r = run_cmd({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "framecrc", "-"});
  return r.exit_code == 0 ? r.err : "exit " + std::to_string(r.exit_code) + ": " + r.err;
}

// --- the jobs ---------------------------------------------------------------

// The output against its source: of the same kind, notes for what it could
// not keep, the frames `kept` (source indices), and the sound of every track
// on the frames it sounded with (within `beep_within` seconds of its place),
// ending where it ended against the picture.
void check_against_source(const Source& source, const JobResult& result, const std::vector<int>& kept,
                          double beep_within = 0.008) {
  const std::string src = path_of(source.name), output = result.output_path;
  EXPECT_EQ(result.notes, source.notes);
  const Kind was = kind_of(src), is = kind_of(output);
  EXPECT_EQ(is.text, was.text);
  EXPECT_EQ(decode_errors(output), "");
  const std::vector<std::string> source_pictures = pictures(src);
  const std::vector<int> frames = source_frames(source_pictures, output);
  EXPECT_EQ(frames, kept);

  const std::vector<double> src_times = frame_times(src), out_times = frame_times(output);
  // Each frame lasts in the output what it lasted in the source (Matroska
  // keeps milliseconds).
  ASSERT_EQ(out_times.size(), frames.size());
  for (std::size_t i = 0; i + 1 < frames.size(); ++i)
    if (frames[i + 1] == frames[i] + 1) {
      EXPECT_NEAR(out_times[i + 1] - out_times[i], src_times[frames[i] + 1] - src_times[frames[i]], 0.0011)
          << "frame " << frames[i];
    }
  check_subtitles_and_chapters(src, output, src_times, out_times, frames);
  std::vector<int> identity(src_times.size());
  for (std::size_t i = 0; i < identity.size(); ++i) identity[i] = static_cast<int>(i);
  ASSERT_EQ(is.sound_tracks, was.sound_tracks);
  for (int track = 0; track < was.sound_tracks; ++track) {
    SCOPED_TRACE("sound track " + std::to_string(track));
    const Sound before = sound_of(src, track), after = sound_of(output, track);
    // The beeps whose frame is kept, each as far into its frame as it was.
    std::vector<std::pair<int, double>> want;
    for (const auto& beep : beeps_on_frames(before, src_times, identity))
      if (std::find(kept.begin(), kept.end(), beep.first) != kept.end()) want.push_back(beep);
    const auto got = beeps_on_frames(after, out_times, frames);
    ASSERT_EQ(got.size(), want.size()) << "beeps heard in the output";
    // Where a beep of a kept frame lies in the output.
    const auto output_time = [&](const std::pair<int, double>& beep) {
      const auto at = std::find(frames.begin(), frames.end(), beep.first) - frames.begin();
      return at < std::ssize(out_times) ? out_times[static_cast<std::size_t>(at)] + beep.second : -1.0;
    };
    for (std::size_t i = 0; i < want.size(); ++i) {
      // Opus in WebM comes out 6.5 ms early (its 312 samples of priming).
      EXPECT_NEAR(output_time(got[i]), output_time(want[i]), beep_within) << "beep on frame " << want[i].first;
      // On its own frame too, unless the place may move by more.
      if (beep_within <= 0.008) {
        EXPECT_EQ(got[i].first, want[i].first);
      }
    }
    // The sound ends where it ended against the last frame, within a frame.
    const double src_tail = before.end - (src_times.back() + 1 / FPS);
    const double out_tail = after.end - (out_times.back() + 1 / FPS);
    EXPECT_NEAR(out_tail, src_tail, 1 / FPS + 0.001);
  }
}

class RealSourcesTest : public ::testing::TestWithParam<Source> {
 protected:
  testing::ScratchDir scratch{"real"};
  std::string out = scratch.file("out");
};

// A range cut out of the middle removes the frames whose instants lie in it.
TEST_P(RealSourcesTest, ARangeCutKeepsTheOtherFramesAndEveryBeepOnItsFrame) {
  const TimeRange cut[] = {{0.52, 1.24}};
  const std::string src = path_of(GetParam().name);
  std::vector<int> kept;
  const std::vector<double> times = frame_times(src);
  for (std::size_t i = 0; i < times.size(); ++i)
    if (times[i] < cut[0].start - 1e-6 || times[i] >= cut[0].end - 1e-6) kept.push_back(static_cast<int>(i));
  const JobResult r = process_delete_ranges(src, cut, true, out);
  check_against_source(GetParam(), r, kept);
}

// Frames 10, 11 and 30 named by instants a quarter of the time from the
// frame before into it, before each is shown.
TEST_P(RealSourcesTest, TheFrameJobDropsTheNamedFramesAndKeepsEveryOtherBeepOnItsFrame) {
  const int dropped[] = {10, 11, 30};
  const std::string src = path_of(GetParam().name);
  const std::vector<double> times = frame_times(src);
  std::vector<double> instants;
  for (int f : dropped) instants.push_back(times[f] - 0.25 * (times[f] - times[f - 1]));
  std::vector<int> kept;
  for (int i = 0; i < std::ssize(times); ++i)
    if (std::find(std::begin(dropped), std::end(dropped), i) == std::end(dropped)) kept.push_back(i);
  const JobResult r = process_delete_frames(src, instants, true, out);
  check_against_source(GetParam(), r, kept);
}

std::string source_name(const ::testing::TestParamInfo<Source>& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

std::vector<Source> table() {
  std::vector<Source> rows;
  for (const Source& s : sources())
    if (s.in_table) rows.push_back(s);
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Kinds, RealSourcesTest, ::testing::ValuesIn(table()), source_name);

// With the sound copied as it is, the frame job names the picture and the
// sound once it maps another stream (subtitles, a font): a map ends ffmpeg's
// own choice of streams. Subtitles and chapters move with the frames.
TEST(CopiedSound, TheFrameJobKeepsThePictureAndTheSoundBesideOtherStreams) {
  for (const char* name : {"subtitled.mp4", "one_track_font.mkv"}) {
    SCOPED_TRACE(name);
    const std::string src = path_of(name);
    const testing::ScratchDir scratch("copied-sound");
    const std::string out = scratch.file("out");
    const std::vector<double> times = frame_times(src);
    const double instants[] = {times[10], times[11], times[30]};
    std::vector<int> kept;
    for (int i = 0; i < std::ssize(times); ++i)
      if (i != 10 && i != 11 && i != 30) kept.push_back(i);
    const JobResult r = process_delete_frames(src, instants, true, out, {}, true);
    const std::vector<int> frames = source_frames(pictures(src), r.output_path);
    EXPECT_EQ(frames, kept);
    EXPECT_EQ(kind_of(r.output_path).text, kind_of(src).text);
    check_subtitles_and_chapters(src, r.output_path, times, frame_times(r.output_path), frames);
  }
}

// Smart rendering keeps the subtitles and chapters as the full job does.
TEST(SmartRendering, KeepsSubtitlesAndChaptersAsTheFullJob) {
  const Source& source = *std::find_if(sources().begin(), sources().end(),
                                       [](const Source& s) { return s.name == "subtitled.mp4"; });
  const testing::ScratchDir scratch("smart-subtitles");
  const std::string out = scratch.file("out");
  const TimeRange cut[] = {{0.52, 1.24}};
  std::vector<int> kept;
  for (int i = 0; i < 75; ++i)
    if (i < 13 || i > 30) kept.push_back(i);
  const JobResult r = smart_delete_ranges(path_of(source.name), cut, true, out, {}, nullptr, SmartWhen::Possible);
  EXPECT_TRUE(r.smart) << r.smart_declined;
  // Its sound is copied: each copied stretch lies within half an AAC frame
  // (512 samples) of its exact place.
  check_against_source(source, r, kept, 0.008 + 512.0 / 48000);
}

// Frame rules with a range name the frames of the source, whatever instant
// its picture starts at and however its frames are spaced: the output of
// both jobs holds every frame but those the range and the rules name.
TEST(FrameRulesWithARange, NameTheSameFramesOnEverySource) {
  const double rules[] = {0.81, 2.71};
  const std::vector<TimeRange> ranges = {{1.51, 2.51}};
  for (const char* name : {"h264.mp4", "h264_422.mkv", "sound_44k.mkv", "picture_late.mp4", "start_offset.mkv",
                           "vfr_screen.mkv", "vfr_phone.mov"}) {
    SCOPED_TRACE(name);
    const std::string src = path_of(name);
    const testing::ScratchDir scratch("rules-with-range");
    const std::string out = scratch.file("out");
    const std::vector<double> times = frame_times(src);
    // Each rule names the frame whose start is nearest.
    std::vector<int> named;
    for (double t : rules) {
      int best = 0;
      for (int i = 0; i < std::ssize(times); ++i)
        if (std::abs(times[i] - t) < std::abs(times[best] - t)) best = i;
      named.push_back(best);
    }
    std::vector<int> kept;
    for (int i = 0; i < std::ssize(times); ++i)
      if ((times[i] < ranges[0].start - 1e-6 || times[i] >= ranges[0].end - 1e-6) &&
          std::find(named.begin(), named.end(), i) == named.end())
        kept.push_back(i);
    const SequenceHost host{
        .take_settings = [&] { return VideoSettings{out, true, false, false}; },
        .take_ranges = [&] { return ranges; },
        .take_frames = [&] { return std::vector<double>(std::begin(rules), std::end(rules)); },
        .post_row = [](const RowTexts&) {},
        .post_status = [](const RowTexts&) {},
        .report_progress = [](double, const std::string&) {},
        .reset_progress = [](const std::string&) {},
    };
    const CancelToken stop;
    const RowTexts row = process_video(src, host, stop);
    ASSERT_TRUE(row.status.starts_with(STATUS_DONE_PREFIX)) << row.full_status;
    const std::string output = row.status.substr(std::string(STATUS_DONE_PREFIX).size());
    EXPECT_EQ(source_frames(pictures(src), output), kept);
  }
}

// A download cut off halfway: its index (at the front of an MP4; the
// duration of a Matroska file) names what its data no longer holds. What
// can be read is the video: rules past it are refused, the rest is cut as
// from a whole file, and the row says so.
TEST(IncompleteSource, IsFoundWhenItIsReadAndEditedAsFarAsItCanBeRead) {
  for (const std::string name : {"faststart.mp4", "h264_422.mkv"}) {
    SCOPED_TRACE(name);
    const testing::ScratchDir scratch("incomplete");
    const std::string out = scratch.utf8();
    const std::string src = out + "/partial" + name.substr(name.rfind('.'));
    {
      std::ifstream whole(native_path(path_of(name)), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
      std::ofstream(native_path(src), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    const std::vector<double> times = frame_times(src);  // the frames that can be decoded
    ASSERT_GT(times.size(), 10u);
    ASSERT_LT(times.size(), 60u);
    const SourceFacts facts = probe_source(src);
    EXPECT_EQ(facts.frames.count(), std::ssize(times));
    EXPECT_NEAR(facts.duration, times.back() + 1 / FPS, 0.0011);
    EXPECT_EQ(facts.incomplete, "文件不完整：只有前 " + format_fixed(facts.duration, 1) + " 秒可读");

    const double past_it[] = {times.back() + 0.5};
    EXPECT_EQ(error_of([&] { process_delete_frames(src, past_it, true, out + "/out"); }),
              frame_outside_message(past_it[0], facts.frames));
    const TimeRange cut[] = {{0.2, 0.4}};
    const JobResult r = process_delete_ranges(src, cut, true, out + "/out");
    // Then what ffmpeg met on the way: the data ends in the middle of a packet.
    ASSERT_FALSE(r.notes.empty());
    EXPECT_EQ(r.notes.front(), facts.incomplete);
    for (std::size_t i = 1; i < r.notes.size(); ++i)
      EXPECT_TRUE(r.notes[i].starts_with("FFmpeg 报告错误：")) << r.notes[i];
    std::vector<int> kept;
    for (int i = 0; i < std::ssize(times); ++i)
      if (times[i] < 0.2 - 1e-6 || times[i] >= 0.4 - 1e-6) kept.push_back(i);
    EXPECT_EQ(source_frames(pictures(src), r.output_path), kept);
    // A whole file says nothing of the kind.
    EXPECT_EQ(probe_source(path_of(name)).incomplete, "");
  }
}

// Its only frame deleted, a one-frame video leaves nothing to show: refused
// like any edit that leaves no frame, also with its sound going on after it.
TEST(OneFrameVideo, DeletingItsOnlyFrameIsRefused) {
  const testing::ScratchDir scratch("one-frame");
  const std::string out = scratch.file("out");
  const TimeRange ranges[] = {{0, 0.04}};
  const double instants[] = {0.0};
  for (const char* name : {"one_frame.mp4", "one_frame.mkv"})
    for (bool keep_audio : {true, false}) {
      SCOPED_TRACE(std::string(name) + (keep_audio ? " with sound" : " without sound"));
      const std::string src = path_of(name);
      EXPECT_EQ(error_of([&] { process_delete_ranges(src, ranges, keep_audio, out); }), NO_FRAME_LEFT);
      EXPECT_EQ(error_of([&] { process_delete_frames(src, instants, keep_audio, out); }), NO_FRAME_LEFT);
    }
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace vidprune
