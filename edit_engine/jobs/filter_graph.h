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
  // The track is filled with silence from the start of the file's timeline
  // to its first sound, so that each cut stretch keeps its sound where it
  // lies against the picture (a track that starts after the picture);
  // otherwise a stretch's sound starts where the track's does.
  bool in_place = false;

  // "[aout]" for the first track, "[aout1]", "[aout2]"… for the others.
  std::string out_label() const;
};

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
  // stretch itself (a picture whose frames lie off the cut points).
  std::vector<TimeRange> sound_segs;
};

// The trim/concat filter graph for the stretches to keep (at least one);
// without audio, options.sound is not used.
ConcatFilter build_concat_filter(std::span<const TimeRange> keep_segs, bool with_audio = true,
                                 const ConcatOptions& options = {});

// One sound track alone cut to the given stretches and joined, with the
// filters given (",aformat=…") after the join:
// [0:a]atrim=…,asetpts=PTS-STARTPTS[a0];…;[a0][a1]…concat=n=…:v=0:a=1[aout]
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
