#pragma once
// The filter graphs of the jobs and of smart rendering, as pure functions of
// what they keep: trim and concat for stretches of time, select for single
// frames or spans of timestamps, and the sound cut along with them.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "edit_engine/rules/frame_timeline.h"
#include "edit_engine/rules/time_ranges.h"

namespace vidprune {

// One sound track to cut along the picture.
struct SoundTrack {
  // Its number among the source's audio streams; -1 names the first as
  // "[0:a]", the way a source with one track is read.
  int number = -1;
  // The track does not start with the picture at the start of the file
  // (or there are several): the output keeps the sound's own end instead of
  // ending with the picture. Every track is cut by its timestamps either way
  // (SOUND_BY_TIMESTAMPS).
  bool in_place = false;

  // "[aout]" for the first track, "[aout1]", "[aout2]"… for the others.
  std::string out_label() const;
};

// What every sound track passes through before it is cut: its samples laid
// on the file's timeline from 0 by their timestamps, with silence before the
// first sound and in every hole of at least a millisecond, so that a cut at
// an instant cuts at that instant of the source (ffmpeg's default closes
// holes under 0.1 s, and a stretch cut would otherwise start at its first
// sample).
inline constexpr const char* SOUND_BY_TIMESTAMPS = "aresample=min_hard_comp=0.001:first_pts=0";

struct ConcatFilter {
  std::string graph;
  std::string video_label;               // "[vout]"
  std::vector<std::string> audio_labels;  // "[aout]"…, one per track
};

struct ConcatOptions {
  // Filters added to each stretch's video chain (",crop=320:240:0:0").
  std::string stretch_filters;
  // Without audio, concat takes the length of a stretch from its frames, and
  // a one-frame stretch seems to last no time: a frame rate given (> 0)
  // renumbers the joined frames at that rate instead.
  double renumber_fps = 0.0;
  // The sound tracks cut with the picture (none: no sound).
  std::vector<SoundTrack> sound = {SoundTrack{}};
  // Where the sound of each stretch is cut, when that differs from the
  // stretch itself (sound before the first frame, sound after the last).
  std::vector<TimeRange> sound_segs;
  // Without audio: filters after the join (",setpts=PTS+512").
  std::string joined_filters;
};

// The trim/concat filter graph for the stretches to keep (at least one);
// without audio, options.sound is not used.
ConcatFilter build_concat_filter(std::span<const TimeRange> keep_segs, bool with_audio = true,
                                 const ConcatOptions& options = {});

// One sound track alone cut to the given stretches and joined, with the
// filters given (",aformat=…") after the join:
// [0:a]aresample=…,atrim=…,asetpts=PTS-STARTPTS[a0];…;[a0][a1]…concat=n=…:v=0:a=1[aout]
std::string build_audio_concat(std::span<const TimeRange> keep_segs, const std::string& joined_filters = "",
                               const SoundTrack& track = {});

// select='not(eq(n\,25)+eq(n\,51))', or select='1' for no index. From 100
// indices on, ffmpeg's expression parser refuses a flat sum: the runs of
// consecutive indices are then searched through a balanced tree of
// if(lt(n\,M)\,…\,…), which keeps the expression shallow at any count.
std::string build_select_expr(std::span<const std::int64_t> drop_indices);

// The frames of the kept spans of unevenly spaced frames, joined with each
// frame keeping its own duration (a variable rate stays variable):
// select='…',setpts='PTS-…'. A frame is told by its time, which lies nearer
// its own start than its neighbours'; each is moved back by the time of the
// frames left out before it, in whole ticks of the stream's time base
// (`tick` seconds), so its new timestamp is exact.
std::string build_timed_select(std::span<const FrameSpan> kept, const FrameTimeline& frames, double tick);

}  // namespace vidprune
