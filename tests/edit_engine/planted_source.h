#pragma once
// Test helper: small generated videos for detection. A panning, noisy test
// pattern (as a hand-held camera films it) with sound, made once into the
// fixture folder; the planted one carries known faults at known frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "edit_engine/detect/findings.h"
#include "media_tools/process/process.h"

namespace vidprune::testing {

struct PlantedFault {
  FindingKind kind;
  std::int64_t first, last;
};

// 6 s at 25 fps, 150 frames, 320x180, with sound.
inline const std::vector<PlantedFault> PLANTED_FAULTS = {
    {FindingKind::Duplicate, 20, 20},   // frame 19 again
    {FindingKind::Duplicate, 40, 40},   // frame 39 twice more
    {FindingKind::Duplicate, 41, 41},
    {FindingKind::Flash, 60, 60},       // in negative
    {FindingKind::Flash, 75, 76},       // the same negative twice
    {FindingKind::Black, 90, 90},
    {FindingKind::Black, 100, 102},
    {FindingKind::Frozen, 115, 140},    // frame 114 held for 1.08 s
    {FindingKind::Silence, 50, 84},     // no sound from 2.0 s to 3.4 s
};

namespace detail {

// The moving picture: a test pattern larger than the frame, seen through a
// window that sways like a hand-held camera, with grain of its own in every frame.
inline std::string moving_scene(double seconds) {
  return "testsrc2=s=384x216:r=25:d=" + std::to_string(seconds) +
         ",crop=320:180:x='32+24*sin(2*PI*t/3)':y='18+14*sin(2*PI*t/2.3)',noise=alls=10:allf=t";
}

inline std::string made(const std::string& name, const std::vector<std::string>& args) {
  const std::string dir = VIDPRUNE_FIXTURE_DIR;
  const std::string path = dir + "/" + name;
  if (std::filesystem::exists(path)) return path;
  std::filesystem::create_directories(dir);
  // Beside it first, so that a test running at the same time never reads half a file.
  const std::string part = dir + "/.part." + std::to_string(std::random_device{}()) + "." + name;
  std::vector<std::string> cmd = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
  cmd.insert(cmd.end(), args.begin(), args.end());
  cmd.push_back(part);
  const CmdResult r = run_cmd(cmd);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::filesystem::rename(part, path);
  return path;
}

inline const std::vector<std::string> ENCODE = {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
                                                 "-c:a", "aac", "-b:a", "96k", "-shortest"};

}  // namespace detail

// The video with PLANTED_FAULTS.
inline std::string planted_source() {
  // freezeframes puts a frame of its second input in place of the frames
  // first..last of its first: the scene itself for repeats and the freeze,
  // its negative for flashes, black for black frames.
  const std::string graph =
      "[0:v]split=6[m][d1][d2][f1][f2][z];"
      "color=c=black:s=320x180:r=25:d=6,split=2[k1][k2];"
      "[f1]negate[n1];[f2]negate[n2];"
      "[m][d1]freezeframes=first=20:last=20:replace=19[v1];"
      "[v1][d2]freezeframes=first=40:last=41:replace=39[v2];"
      "[v2][n1]freezeframes=first=60:last=60:replace=60[v3];"
      "[v3][n2]freezeframes=first=75:last=76:replace=75[v4];"
      "[v4][k1]freezeframes=first=90:last=90:replace=90[v5];"
      "[v5][k2]freezeframes=first=100:last=102:replace=100[v6];"
      "[v6][z]freezeframes=first=115:last=140:replace=114[vout];"
      "[1:a]volume=0:enable='between(t,2,3.4)'[aout]";
  std::vector<std::string> args = {"-f", "lavfi", "-i", detail::moving_scene(6), "-f", "lavfi", "-i",
                                   "sine=f=330:d=6,volume=0.3", "-filter_complex", graph, "-map", "[vout]",
                                   "-map", "[aout]"};
  args.insert(args.end(), detail::ENCODE.begin(), detail::ENCODE.end());
  return detail::made("detect_planted.mp4", args);
}

// The same scene and sound without a fault.
inline std::string clean_source() {
  std::vector<std::string> args = {"-f", "lavfi", "-i", detail::moving_scene(6), "-f", "lavfi", "-i",
                                   "sine=f=330:d=6,volume=0.3"};
  args.insert(args.end(), detail::ENCODE.begin(), detail::ENCODE.end());
  return detail::made("detect_clean.mp4", args);
}

// 6 s at 25 fps: the scene over a strip of 16 rows that shows the frame's
// own index as ten blocks of 32 pixels (bit k in block k, white = 1), and a
// beep during frame 120 (4.80 s to 4.84 s) over silence. Planted: frame 19
// again at 20, a flash at 60, black frames at 70 and 100..102.
inline constexpr int INDEXED_STRIP_TOP = 164;
inline std::string indexed_planted_source() {
  const std::string strip =
      "color=c=black:s=320x16:r=25:d=6,format=gray,"
      "geq=lum='255*mod(floor(N/pow(2\\,floor(X/32)))\\,2)',format=yuv420p";
  const std::string graph =
      "[0:v]crop=320:164:0:0[scene];[scene][1:v]vstack,split=3[m][d][f];"
      "color=c=black:s=320x180:r=25:d=6,split=2[k1][k2];[f]negate[n];"
      "[m][d]freezeframes=first=20:last=20:replace=19[v1];"
      "[v1][n]freezeframes=first=60:last=60:replace=60[v2];"
      "[v2][k1]freezeframes=first=70:last=70:replace=70[v3];"
      "[v3][k2]freezeframes=first=100:last=102:replace=100[vout]";
  std::vector<std::string> args = {"-f", "lavfi", "-i", detail::moving_scene(6), "-f", "lavfi", "-i", strip,
                                   "-f", "lavfi", "-i",
                                   "aevalsrc='if(between(t\\,4.8\\,4.84)\\,0.5*sin(2*PI*1000*t)\\,0)':s=44100:d=6",
                                   "-filter_complex", graph, "-map", "[vout]", "-map", "2:a", "-crf", "16"};
  args.insert(args.end(), detail::ENCODE.begin(), detail::ENCODE.end());
  return detail::made("detect_indexed.mp4", args);
}

// Moving scenes one after another, each a lavfi source of 320x180 at 25 fps
// shown from its first frame on, with frames from elsewhere in place of
// others (the leftovers of bad cuts): frame `from` shown again at `at`.
struct Scene {
  std::string source;
  int first;
};
struct Leftover {
  int at, from;
};
inline std::string scenes_source(const std::string& name, const std::vector<Scene>& scenes,
                                 const std::vector<Leftover>& leftovers, int frames) {
  std::vector<std::string> args;
  std::string graph;
  std::string last = "0:v";
  for (std::size_t k = 0; k < scenes.size(); ++k) {
    args.insert(args.end(), {"-f", "lavfi", "-i", scenes[k].source});
    if (k == 0) continue;
    const std::string out = "s" + std::to_string(k);
    graph += "[" + last + "][" + std::to_string(k) + ":v]overlay=enable='gte(n," +
             std::to_string(scenes[k].first) + ")'[" + out + "];";
    last = out;
  }
  // freezeframes shows a frame of its second input, a copy of the video itself.
  graph += "[" + last + "]split=" + std::to_string(leftovers.size() + 1) + "[v0]";
  for (std::size_t k = 0; k < leftovers.size(); ++k) graph += "[c" + std::to_string(k) + "]";
  graph += ";";
  for (std::size_t k = 0; k < leftovers.size(); ++k) {
    const std::string at = std::to_string(leftovers[k].at);
    graph += "[v" + std::to_string(k) + "][c" + std::to_string(k) + "]freezeframes=first=" + at + ":last=" + at +
             ":replace=" + std::to_string(leftovers[k].from) + "[v" + std::to_string(k + 1) + "];";
  }
  graph += "[v" + std::to_string(leftovers.size()) + "]format=yuv420p[vout]";
  args.insert(args.end(), {"-filter_complex", graph, "-map", "[vout]", "-frames:v", std::to_string(frames), "-c:v",
                           "libx264", "-preset", "veryfast"});
  return detail::made(name, args);
}

// Moving, grainy lavfi scenes of 320x180 at 25 fps, 5 s each.
namespace scenes {

inline const std::string GRAIN = ",noise=alls=12:allf=t";
inline const std::string SWAYING_PATTERN =
    "testsrc2=s=384x216:r=25:d=5,crop=320:180:x='32+24*sin(2*PI*t/3)':y='18+14*sin(2*PI*t/2.3)'" + GRAIN;
// From its second second on: the zoom starts too slowly to tell its first frames apart.
inline const std::string ZOOMING_FRACTAL = "mandelbrot=s=320x180:r=25,trim=start=1:duration=5,setpts=PTS-STARTPTS" + GRAIN;
inline const std::string LIFE = "life=s=80x45:r=25:ratio=0.5:seed=7:mold=10:life_color=#00ff00:death_color=#aa0000,"
                         "scale=320:180:flags=neighbor,trim=duration=5" + GRAIN;
// A hand-held camera panning across a wide scene.
inline const std::string CAMERA_PAN =
    "testsrc2=s=1280x240:r=25:d=5,crop=320:180:x='40+t*90':y='30+12*sin(2*PI*t/1.7)'" + GRAIN;
inline const std::string SCROLLING_HEAVY_GRAIN = "testsrc2=s=320x180:r=25:d=5,scroll=h=0.004:v=0.002,noise=alls=28:allf=t";

}  // namespace scenes

// Two scenes, the second from frame 50 on, and frame 20 of the first
// left over at frame 49, just before the cut: a flash at 49, a cut at 50.
inline std::string cut_source() {
  return scenes_source("detect_cut.mp4", {{scenes::SWAYING_PATTERN, 0}, {scenes::ZOOMING_FRACTAL, 50}}, {{49, 20}}, 100);
}

// The index each frame of a video made from indexed_planted_source shows.
inline std::vector<int> strip_indices(const std::string& video) {
  constexpr int width = 320, rows = 16, block = 32;
  const CmdResult r = run_cmd({"ffmpeg", "-nostdin", "-v", "error", "-i", video, "-vf",
                               "crop=320:16:0:" + std::to_string(INDEXED_STRIP_TOP), "-f", "rawvideo", "-pix_fmt",
                               "gray", "-"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<int> indices;
  for (std::size_t at = 0; at + width * rows <= r.out.size(); at += width * rows) {
    int index = 0;
    for (int k = 0; k < 10; ++k)
      if (static_cast<unsigned char>(r.out[at + (rows / 2) * width + k * block + block / 2]) > 127) index |= 1 << k;
    indices.push_back(index);
  }
  return indices;
}

}  // namespace vidprune::testing
