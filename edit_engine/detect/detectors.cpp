#include "edit_engine/detect/detectors.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <optional>

namespace vidprune {
namespace {

// Rounding of measured times and thresholds given in seconds.
constexpr double TIME_EPS = 1e-9;
// silencedetect writes its times with six significant digits.
constexpr double SILENCE_EPS = 1e-6;

// A frame lasts until the next one starts, so uneven spacing is followed exactly. With pts 0,
// 0.04, 0.08 and video_end 0.12, frame 1 ends at 0.08 and frame 2 at 0.12.
double end_of(std::span<const FrameMeasure> frames, std::size_t last, double video_end) {
  return last + 1 < frames.size() ? frames[last + 1].pts : video_end;
}

Finding finding(FindingKind kind, std::span<const FrameMeasure> frames, std::size_t first, std::size_t last,
                double video_end, double score) {
  return {kind, frames[first].pts, end_of(frames, last, video_end), static_cast<std::int64_t>(first),
          static_cast<std::int64_t>(last), score};
}

// The runs [first, last] of frames for which `holds` is true.
std::vector<std::pair<std::size_t, std::size_t>> runs_of(std::size_t n, const std::function<bool(std::size_t)>& holds) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  for (std::size_t i = 0; i < n; ++i) {
    if (!holds(i)) continue;
    std::size_t j = i;
    while (j + 1 < n && holds(j + 1)) ++j;
    runs.push_back({i, j});
    // Frame j + 1 fails the test or does not exist, so the search resumes behind it. Frames 1, 2
    // and 4 passing gives the runs {1, 2} and {4, 4}.
    i = j;
  }
  return runs;
}

bool repeats(const FrameMeasure& m, std::size_t index, const DetectSettings& s) {
  // The first frame's differences are 0 for want of a predecessor and would pass as a repeat.
  // Excluding index 0 also means a run of repeats starts at 1 or later, which find_frozen needs to
  // read frames[first - 1].
  return index > 0 && m.block_diff1 < s.duplicate_max_diff && m.peak_diff1 <= s.duplicate_max_peak;
}

bool is_black(const FrameMeasure& m, const DetectSettings& s) {
  return m.mean_luma <= s.black_max_mean && m.dark_share >= s.black_min_dark_share;
}

bool covers(const std::vector<Finding>& found, std::int64_t frame) {
  return std::any_of(found.begin(), found.end(),
                     [&](const Finding& f) { return f.first_frame <= frame && frame <= f.last_frame; });
}

// A finding is dropped whole when it shares even one frame with `taken`; it is not trimmed. Frames
// 10 to 40 go entirely if frame 40 is taken.
std::vector<Finding> without_frames_of(std::vector<Finding> findings, const std::vector<Finding>& taken) {
  std::erase_if(findings, [&](const Finding& f) {
    for (std::int64_t i = f.first_frame; i <= f.last_frame; ++i)
      if (covers(taken, i)) return true;
    return false;
  });
  return findings;
}

// from_chars skips no leading blanks, so the key must include the one after its colon. It stops at
// the first character that is not part of the number: "2.5 | silence_duration: 1" yields 2.5.
std::optional<double> number_after(const std::string& line, std::string_view key) {
  const std::size_t at = line.find(key);
  if (at == std::string::npos) return std::nullopt;
  const char* first = line.data() + at + key.size();
  double v = 0;
  const auto [end, ec] = std::from_chars(first, line.data() + line.size(), v);
  if (ec != std::errc()) return std::nullopt;
  return v;
}

}  // namespace

// Each repeat is its own finding and the frame it repeats is left out: if 5, 6 and 7 look alike, 6
// and 7 are reported.
std::vector<Finding> find_duplicates(std::span<const FrameMeasure> frames, const DetectSettings& s, double video_end) {
  std::vector<Finding> found;
  for (std::size_t i = 1; i < frames.size(); ++i)
    if (repeats(frames[i], i, s))
      found.push_back(finding(FindingKind::Duplicate, frames, i, i, video_end, frames[i].block_diff1));
  return found;
}

std::vector<Finding> find_frozen(std::span<const FrameMeasure> frames, const DetectSettings& s, double video_end) {
  std::vector<Finding> found;
  for (const auto& [first, last] : runs_of(frames.size(), [&](std::size_t i) { return repeats(frames[i], i, s); })) {
    // The picture stands still from the kept frame before the run to the end of the run.
    const double still = end_of(frames, last, video_end) - frames[first - 1].pts;
    // At 25 frames a second, a kept frame and 24 repeats stand for 1.0 s; the tolerance keeps
    // rounding in the pts from failing that exact case.
    if (still + TIME_EPS < s.frozen_min_seconds) continue;
    double score = 0.0;
    for (std::size_t i = first; i <= last; ++i) score = std::max(score, frames[i].block_diff1);
    // The kept frame counted towards the length but is not part of the finding, so one copy of the
    // picture survives.
    found.push_back(finding(FindingKind::Frozen, frames, first, last, video_end, score));
  }
  return found;
}

std::vector<Finding> find_flashes(std::span<const FrameMeasure> frames, const DetectSettings& s, double video_end) {
  const std::size_t n = frames.size();
  const auto step = [&](std::size_t i) { return i >= 1 && i < n ? frames[i].cell_diff1 : 0.0; };
  // Frames first..last stand apart when the picture jumps into them and out
  // of them much further than the scene steps on either side: two steps of
  // the scene are looked at, since a frame from elsewhere may sit right at
  // a cut.
  const auto stand_apart = [&](std::size_t first, std::size_t last) {
    const double in = step(first), out = step(last + 1);
    const double before = std::max(step(first - 1), step(first - 2));
    const double after = std::max(step(last + 2), step(last + 3));
    return std::min(in, out) >= s.flash_min_jump && in >= s.flash_contrast * before &&
           out >= s.flash_contrast * after;
  };
  std::vector<Finding> found;
  for (std::size_t i = 2; i + 2 < n; ++i) {
    if (stand_apart(i, i)) {
      found.push_back(finding(FindingKind::Flash, frames, i, i, video_end, std::min(step(i), step(i + 1))));
    } else if (i + 3 < n && step(i + 1) * s.flash_contrast <= std::min(step(i), step(i + 2)) && stand_apart(i, i + 1)) {
      found.push_back(finding(FindingKind::Flash, frames, i, i + 1, video_end, std::min(step(i), step(i + 2))));
      ++i;
    }
  }
  return found;
}

std::vector<Finding> find_cuts(std::span<const FrameMeasure> frames, const std::vector<Finding>& flashes,
                               const DetectSettings& s, double video_end) {
  // The frames of scenes, and the layout's step into each from the scene's
  // frame before it; a step over more frames than the measures reach back
  // is not known, and no cut is told there.
  std::vector<std::size_t> kept;
  std::vector<std::optional<double>> steps;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (is_black(frames[i], s) || covers(flashes, static_cast<std::int64_t>(i))) continue;
    const std::size_t gap = kept.empty() ? 0 : i - kept.back();
    const FrameMeasure& m = frames[i];
    steps.push_back(gap == 1 ? m.cell_diff1 : gap == 2 ? m.cell_diff2 : gap == 3 ? m.cell_diff3 : std::optional<double>{});
    kept.push_back(i);
  }
  std::vector<Finding> found;
  for (std::size_t k = 2; k + 1 < kept.size(); ++k) {
    if (!steps[k]) continue;
    // Where the picture stood still before the jump, the scene after it
    // moves on from where it was held: it may have moved as far as its
    // step times the frames held, and that is no cut.
    std::size_t held = 0;
    while (held < kept[k - 1] && repeats(frames[kept[k - 1] - held], kept[k - 1] - held, s)) ++held;
    double calm = 0.0;
    bool known = true;
    for (std::size_t j : {k - 2, k - 1, k + 1, k + 2}) {
      if (j == 0 || j >= kept.size()) continue;  // no step into the first frame, none past the last
      known = known && steps[j].has_value();
      calm = std::max(calm, steps[j].value_or(0.0) * (j > k ? static_cast<double>(held + 1) : 1.0));
    }
    const double jump = *steps[k];
    if (known && jump >= s.cut_min_jump && jump >= s.cut_contrast * calm)
      found.push_back(finding(FindingKind::Cut, frames, kept[k], kept[k], video_end, jump));
  }
  return found;
}

std::vector<Finding> find_black(std::span<const FrameMeasure> frames, const DetectSettings& s, double video_end) {
  std::vector<Finding> found;
  for (const auto& [first, last] : runs_of(frames.size(), [&](std::size_t i) { return is_black(frames[i], s); })) {
    double share = 1.0;
    for (std::size_t i = first; i <= last; ++i) share = std::min(share, frames[i].dark_share);
    found.push_back(finding(FindingKind::Black, frames, first, last, video_end, share));
  }
  return found;
}

std::vector<Finding> find_silences(std::span<const FrameMeasure> frames, std::span<const TimeRange> silences,
                                   double video_end) {
  // Only frames that are silent from start to end: a lossy codec blurs the
  // sound's edges by some milliseconds, and a frame with sound of its own
  // must stay.
  std::vector<Finding> found;
  for (const TimeRange& silence : silences) {
    // The scan restarts at frame 0 for every silence, so the silences need no particular order. At
    // 25 frames a second a silence from 1.01 to 1.1 holds only the frame from 1.04 to 1.08.
    std::size_t first = 0;
    while (first < frames.size() && frames[first].pts < silence.start - SILENCE_EPS) ++first;
    std::size_t stop = first;  // one past the last frame wholly inside
    while (stop < frames.size() && end_of(frames, stop, video_end) <= silence.end + SILENCE_EPS) ++stop;
    // The silence holds no whole frame, or starts after the last one.
    if (stop == first) continue;
    found.push_back(finding(FindingKind::Silence, frames, first, stop - 1, video_end, silence.end - silence.start));
  }
  return found;
}

std::vector<Finding> detect_findings(std::span<const FrameMeasure> frames, std::span<const TimeRange> silences,
                                     double video_end, const DetectSettings& s, const std::set<FindingKind>& kinds) {
  const auto asked = [&](FindingKind k) { return kinds.count(k) > 0; };
  const std::vector<Finding> black = asked(FindingKind::Black) ? find_black(frames, s, video_end) : std::vector<Finding>{};
  const std::vector<Finding> frozen =
      asked(FindingKind::Frozen) ? without_frames_of(find_frozen(frames, s, video_end), black) : std::vector<Finding>{};

  // Cuts step over every frame that stands apart, black or not.
  const std::vector<Finding> apart = asked(FindingKind::Flash) || asked(FindingKind::Cut)
                                         ? find_flashes(frames, s, video_end)
                                         : std::vector<Finding>{};
  const std::vector<Finding> flashes =
      asked(FindingKind::Flash) ? without_frames_of(apart, black) : std::vector<Finding>{};

  std::vector<Finding> all = black;
  all.insert(all.end(), frozen.begin(), frozen.end());
  all.insert(all.end(), flashes.begin(), flashes.end());
  if (asked(FindingKind::Duplicate)) {
    const auto dups = without_frames_of(find_duplicates(frames, s, video_end), all);  // all: no silence yet
    all.insert(all.end(), dups.begin(), dups.end());
  }
  if (asked(FindingKind::Silence)) {
    const auto quiet = find_silences(frames, silences, video_end);
    all.insert(all.end(), quiet.begin(), quiet.end());
  }
  if (asked(FindingKind::Cut)) {
    const auto cuts = find_cuts(frames, apart, s, video_end);
    all.insert(all.end(), cuts.begin(), cuts.end());
  }
  std::stable_sort(all.begin(), all.end(), [](const Finding& a, const Finding& b) {
    return a.first_frame != b.first_frame ? a.first_frame < b.first_frame : a.kind < b.kind;
  });
  return all;
}

std::vector<TimeRange> silences_in_log(std::span<const std::string> lines, double video_end) {
  std::vector<TimeRange> silences;
  std::optional<double> open;
  for (const std::string& line : lines) {
    if (line.find("silencedetect") == std::string::npos) continue;
    if (const auto start = number_after(line, "silence_start: ")) open = std::max(0.0, *start);
    // An end without an open start is ignored, and reset() keeps one start from being paired
    // twice.
    if (const auto end = number_after(line, "silence_end: "); end && open) {
      silences.push_back({*open, *end});
      open.reset();
    }
  }
  if (open) silences.push_back({*open, video_end});
  return silences;
}

}  // namespace vidprune
