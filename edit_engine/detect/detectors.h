#pragma once
// The detectors: pure functions from the measures of a video's frames (and
// the silences ffmpeg found in its sound) to findings. No tool runs here.
#include <set>
#include <span>
#include <string>
#include <vector>

#include "edit_engine/detect/findings.h"
#include "edit_engine/detect/frame_measures.h"
#include "edit_engine/rules/time_ranges.h"

namespace vidprune {

// The thresholds, with the defaults measured on generated and recorded
// sources (docs/PERFORMANCE.md, "Detection").
struct DetectSettings {
  // A frame repeats the one before when every block of it differs by less
  // than this (mean grey difference, 0..255) and no pixel by more than
  // duplicate_max_peak. Measured on 24 generated sources (x264, grainy
  // moving content): the encoding noise of a repeated frame stays at or
  // under 1.6 in every block and 24 in every pixel, while the slowest real
  // change (a fractal's slow zoom) moves a block by 3.8; a moving mouse
  // pointer on a still screen moves blocks by only 1.2 but a pixel by 60
  // and more.
  double duplicate_max_diff = 2.5;
  int duplicate_max_peak = 40;
  // Repeats lasting this long (counting the kept frame) are a frozen stretch.
  double frozen_min_seconds = 1.0;
  // A flash is one or two frames that belong to neither the frames before
  // nor those after: a flash of light, a frame in negative, a frame from
  // another part of the scene or another scene left over by a bad cut. Its
  // picture's layout (cell_diff) jumps at least this far into it and out of
  // it ...
  double flash_min_jump = 4.0;
  // ... and each jump is at least this many times the largest of the
  // scene's own two steps before it (into it) and after it (out of it).
  // Measured on moving, grainy generated scenes: a frame of its scene
  // steps at most 1.25 times as far as the frames around it, a frame from
  // 0.4 s away in the same scene 2.5 times and more.
  double flash_contrast = 2.0;
  // A cut between scenes: a jump of the layout at least this far from the
  // frame before (flashes skipped) ...
  double cut_min_jump = 10.0;
  // ... and at least this many times the largest of the two steps before and
  // the two after it. Moving scenes without a cut reach 1.8.
  double cut_contrast = 3.0;
  // A black frame: mean grey at most this, and at least this share of its
  // pixels at or below DARK_PIXEL.
  double black_max_mean = 32.0;
  double black_min_dark_share = 0.98;
  // Silence: sound under this level (dBFS) for at least this long.
  double silence_max_db = -50.0;
  double silence_min_seconds = 1.0;
};

// Each detector gets the frames in decode order; a finding's frames are
// indices into them, its times their pts, and `video_end` ends the last frame.
std::vector<Finding> find_duplicates(std::span<const FrameMeasure> frames, const DetectSettings& s, double video_end);
std::vector<Finding> find_frozen(std::span<const FrameMeasure> frames, const DetectSettings& s, double video_end);
std::vector<Finding> find_flashes(std::span<const FrameMeasure> frames, const DetectSettings& s, double video_end);
std::vector<Finding> find_black(std::span<const FrameMeasure> frames, const DetectSettings& s, double video_end);
// The first frame of each new scene; the frames of `flashes` are no scene's
// and are stepped over.
std::vector<Finding> find_cuts(std::span<const FrameMeasure> frames, const std::vector<Finding>& flashes,
                               const DetectSettings& s, double video_end);
// The frames wholly inside each silence.
std::vector<Finding> find_silences(std::span<const FrameMeasure> frames, std::span<const TimeRange> silences,
                                   double video_end);

// The findings of the chosen kinds, ordered by first frame. Where kinds
// overlap the more telling one speaks: black frames are not also reported as
// flashes, repeats or freezes, and the repeats of a frozen stretch or of a
// two-frame flash not also one by one (each only when its own kind is
// chosen). Cuts are marks beside them: a one-frame leftover between two
// scenes is a flash and the new scene after it a cut.
std::vector<Finding> detect_findings(std::span<const FrameMeasure> frames, std::span<const TimeRange> silences,
                                     double video_end, const DetectSettings& s, const std::set<FindingKind>& kinds);

// The silences of silencedetect's log lines ("silence_start: 1.5",
// "silence_end: 2.5 | silence_duration: 1"); a silence still open at the
// end of the log lasts to `video_end`.
std::vector<TimeRange> silences_in_log(std::span<const std::string> lines, double video_end);

}  // namespace vidprune
