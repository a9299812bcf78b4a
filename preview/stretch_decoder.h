#pragma once
// One ffmpeg that decodes a stretch of a video into raw RGB pictures of a
// chosen size, each with its exact presentation time. The preview's frame
// cache runs it behind the written grab.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "preview/image/image.h"
#include "media_tools/process/process.h"

namespace vidprune {

// A stream's time base: one tick is num/den seconds.
struct TimeBase {
  std::int64_t num = 0;
  std::int64_t den = 0;
  bool operator==(const TimeBase&) const = default;
};

// The tick that a grab at t compares frame times with: t as the grab writes
// it (three decimals, never negative), in microseconds as ffmpeg reads it,
// rounded to the nearest tick (halves away from zero) as ffmpeg rescales it.
std::int64_t grab_tick(double t, TimeBase tb);

// Seconds of a tick.
double tick_seconds(std::int64_t tick, TimeBase tb);

struct StretchRequest {
  std::string path;
  double from = 0.0;                  // seek here (written with three decimals)
  std::optional<double> length;       // decode this long; none: to the end
  Size size;                          // every picture is scaled to exactly this
  bool keyframes_only = false;        // decode the keyframes alone (-skip_frame nokey)
};

// The ffmpeg command: an accurate seek before the input, as the grab makes;
// timestamps kept as in the file (counted from its start); every decoded
// frame passed through unchanged in number; pictures as rgb24 on standard
// output and each frame's time in the log.
std::vector<std::string> stretch_command(const StretchRequest& request);

// A decoded picture and its timestamp.
struct DecodedPicture {
  std::int64_t pts = 0;  // ticks of time_base from the start of the file
  TimeBase time_base;
  Image picture;
};

// Runs the decode on the calling thread until ffmpeg has ended: `deliver`
// gets every frame in order and returns false to end the decode early.
// `started` gets the process as soon as it runs, so that another thread can
// stop it. A failed decode simply delivers fewer frames (the grab is
// what reports errors). Throws SpawnError when ffmpeg cannot be started.
void decode_stretch(const StretchRequest& request, const std::function<void(const std::shared_ptr<Process>&)>& started,
                    const std::function<bool(DecodedPicture)>& deliver);

// The size of the picture the grab gives for a source of the given size
// with the width limit box.width (ffmpeg's scale with an even height), then
// shrunk to fit the box as the preview shrinks it.
Size grab_size(Size source, Size box);

}  // namespace vidprune
