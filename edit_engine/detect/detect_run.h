#pragma once
// Detection on a video file: one ffmpeg decodes the picture at a small size
// into grey frames on a pipe (and, when silences are asked for, runs the
// sound through silencedetect in the same pass); the frames are measured as
// they arrive and the detectors run on the measures. That decode is the
// only tool run: what it needs to know of the source it reads in the
// decode's own log.
#include <set>
#include <string>
#include <vector>

#include "edit_engine/detect/detectors.h"
#include "media_tools/ffmpeg/ffmpeg_runner.h"

namespace vidprune {

// The width frames are measured at (the height keeps the picture's shape).
// At 160 a repeated frame and a one-pixel change in a 1080p picture still
// differ clearly, and the picture costs nothing next to the decode.
inline constexpr int MEASURE_WIDTH = 160;

// The measuring size for a picture of the given size: at most
// MEASURE_WIDTH wide, the height rounded to an even number, at least 2.
struct MeasureSize {
  int width = 0;
  int height = 0;
  bool operator==(const MeasureSize&) const = default;
};
MeasureSize measure_size(int width, int height);

struct DetectRequest {
  std::string path;
  std::set<FindingKind> kinds;
  DetectSettings settings;
};

// The one ffmpeg command of a detection; with x86_hint, it tells ffmpeg's
// scaler which of its x86 code is the faster one.
std::vector<std::string> detect_command(const DetectRequest& request, bool x86_hint = true);

// Runs the one decode (refusing a source without moving pictures) and
// returns the findings ordered by first frame; an ffmpeg that refuses the
// x86 hint decodes again without it. Progress goes to
// hooks.on_progress; a stop of hooks.cancel_event ends ffmpeg and throws
// the runner's stopped text. A failed decode throws the summary of ffmpeg's
// log; ffmpeg that cannot be started, SpawnError.
std::vector<Finding> detect_in_video(const DetectRequest& request, const RunHooks& hooks = {});

}  // namespace vidprune
