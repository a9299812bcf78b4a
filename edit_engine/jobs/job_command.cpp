#include "edit_engine/jobs/job_command.h"

#include "edit_engine/jobs/filter_graph.h"
#include "media_tools/ffmpeg/tool_path.h"
#include "media_tools/text/text.h"

namespace vidprune {
namespace {

void add(std::vector<std::string>& cmd, std::span<const std::string> more) {
  cmd.insert(cmd.end(), more.begin(), more.end());
}

void add(std::vector<std::string>& cmd, std::initializer_list<std::string> more) { cmd.insert(cmd.end(), more); }

// Uneven frames and a moved picture come only with a listing, which has a
// time base.
double tick_of(const SourceFacts& src) {
  return static_cast<double>(src.packets->tb_num) / static_cast<double>(src.packets->tb_den);
}

// The output options that keep each frame's own timestamp (no frame added
// or dropped to make the rate even), on the source's time base.
std::vector<std::string> own_frame_timing(const SourceFacts& src) {
  return {"-fps_mode", "passthrough", "-enc_time_base:v",
          std::to_string(src.packets->tb_num) + "/" + std::to_string(src.packets->tb_den)};
}

// The picture's filter graph and its timing options.
struct PictureGraph {
  std::string chain;  // the picture's filters, when they are one chain from "[0:v]"
  std::string graph;  // "[0:v]…[vout]" and the sound's graph
  std::vector<std::string> sound_labels;
  std::vector<std::string> timing;
};

PictureGraph one_chain(std::string chain, std::vector<std::string> timing) {
  PictureGraph p{std::move(chain), "", {}, std::move(timing)};
  p.graph = "[0:v]" + p.chain + "[vout]";
  return p;
}

// The sound of every track cut and joined, after the picture's graph.
void add_sound(PictureGraph& p, std::span<const TimeRange> pieces, std::span<const SoundTrack> tracks) {
  for (const SoundTrack& track : tracks) {
    p.graph += ";" + build_audio_concat(pieces, "", track);
    p.sound_labels.push_back(track.out_label());
  }
}

PictureGraph picture_graph(const SourceFacts& src, const PictureCut& cut, const SoundCut& sound,
                           std::span<const SoundTrack> tracks) {
  // The picture starts where it started against the sound kept before it
  // (in seconds: the join's clock is not the source's).
  const std::string moved = sound.lead > 0 ? ",setpts=PTS+" + format_fixed(sound.lead, 6) + "/TB" : "";
  if (!src.frames.evenly_spaced()) {
    // Each kept frame with its own duration.
    PictureGraph p = one_chain(build_timed_select(cut.kept, src.frames, tick_of(src)) + moved + even_size_crop(src),
                               own_frame_timing(src));
    add_sound(p, sound.pieces, tracks);
    return p;
  }
  // Evenly spaced frames keep the rate's grid, but for a moved picture,
  // which the grid of the rate would move by a whole frame.
  if (cut.by_frame_numbers) {
    PictureGraph p = one_chain(
        build_select_expr(cut.dropped) + ",setpts=N/(" + format_shortest(src.fps) + "*TB)" + moved +
            even_size_crop(src),
        moved.empty() ? std::vector<std::string>{"-r", format_fixed(src.fps, 6)} : own_frame_timing(src));
    add_sound(p, sound.pieces, tracks);
    return p;
  }
  // Joined with the sound in one concat, as written; a picture moved in is
  // joined alone (concat would start the second stretch where the first
  // one's longer sound ends).
  const bool alone = tracks.empty() || !moved.empty();
  bool one_frame_stretch = false;
  for (const FrameSpan& s : cut.kept) one_frame_stretch = one_frame_stretch || s.end - s.begin == 1;
  const ConcatOptions options{even_size_crop(src), alone && one_frame_stretch ? src.fps : 0.0,
                              alone ? std::vector<SoundTrack>{} : std::vector<SoundTrack>(tracks.begin(), tracks.end()),
                              sound.pieces, moved};
  ConcatFilter filter = build_concat_filter(cut.stretches, !alone, options);
  PictureGraph p{"", std::move(filter.graph), std::move(filter.audio_labels), {}};
  if (!moved.empty()) {
    p.timing = own_frame_timing(src);
    add_sound(p, sound.pieces, tracks);
  }
  return p;
}

}  // namespace

std::vector<TimeRange> output_stretches(const SourceFacts& src, const PictureCut& cut, SoundChoice sound) {
  std::vector<TimeRange> stretches = cut.stretches;
  if (!stretches.empty() && !sound_tracks(src, sound == SoundChoice::Cut).empty())
    stretches.front().start -= sound_cut(stretches, src).lead;
  return stretches;
}

JobCommand job_command(const std::string& src_path, const SourceFacts& src, const PictureCut& cut,
                       SoundChoice sound, const std::string& out_path, const SideFiles& side) {
  const std::vector<SoundTrack> tracks = sound_tracks(src, sound == SoundChoice::Cut);
  const SoundCut sound_pieces = tracks.empty() ? SoundCut{} : sound_cut(cut.stretches, src);
  const PictureGraph picture = picture_graph(src, cut, sound_pieces, tracks);
  JobCommand job{{"ffmpeg", "-y", "-i", tool_file_arg(src_path)}, video_encoding(src, out_path), {}};
  job.carried = carried_streams(src, picture.sound_labels, out_path, side);
  std::vector<std::string>& cmd = job.args;
  add_side_inputs(cmd, side);

  // The frames dropped by number with nothing cut beside them keep their
  // written form: one video filter.
  if (cut.by_frame_numbers && tracks.empty()) {
    // A map of the other streams (carried_streams) ends ffmpeg's own
    // choice of streams: the picture and the copied sound are then named.
    const bool copied = sound == SoundChoice::Copied && src.has_audio();
    if ((copied && src.sound.size() > 1) || !src.others.empty()) {
      add(cmd, {"-map", "0:v:0"});
      if (copied) add(cmd, {"-map", "0:a"});
    }
    add(cmd, {"-vf", picture.chain});
  } else {
    add(cmd, {"-filter_complex", picture.graph, "-map", "[vout]"});
  }
  // The rate of renumbered frames comes before the encoder, the timing of
  // joined stretches after it, as written.
  if (cut.by_frame_numbers) add(cmd, picture.timing);
  add(cmd, job.video.args);
  if (!cut.by_frame_numbers) add(cmd, picture.timing);
  if (sound == SoundChoice::Copied) {
    add(cmd, {"-c:a", "copy"});
    add_output_end(cmd, side);
  } else if (tracks.empty()) {
    cmd.push_back("-an");
  }
  add(cmd, job.carried.args);
  if (sound_is_plain(tracks)) add_output_end(cmd, side);
  return job;
}

}  // namespace vidprune
