#include "edit_engine/jobs/job_steps.h"

#include <algorithm>
#include <stdexcept>

#include "edit_engine/jobs/filter_script.h"

namespace vidprune {

PictureAndSound picture_and_sound(const std::string& picture_chain, std::span<const TimeRange> cuts,
                                  std::span<const SoundTrack> tracks) {
  PictureAndSound p{picture_chain, {}};
  for (const SoundTrack& track : tracks) {
    p.graph += ";" + build_audio_concat(cuts, "", track);
    p.sound_labels.push_back(track.out_label());
  }
  return p;
}

// Uneven frames come only from a listing, which has a time base.
std::string timed_frames(std::span<const FrameSpan> kept, const SourceFacts& src) {
  const PictureListing& listing = *src.packets;
  return build_timed_select(kept, src.frames,
                            static_cast<double>(listing.tb_num) / static_cast<double>(listing.tb_den));
}

std::vector<std::string> own_frame_timing(const SourceFacts& src) {
  const PictureListing& listing = *src.packets;
  return {"-fps_mode", "passthrough", "-enc_time_base:v",
          std::to_string(listing.tb_num) + "/" + std::to_string(listing.tb_den)};
}

std::vector<std::string> job_notes(const VideoEncoding& video, const CarriedStreams& carried) {
  std::vector<std::string> notes = video.notes;
  notes.insert(notes.end(), carried.notes.begin(), carried.notes.end());
  return notes;
}

std::optional<OutputPlan> planned_output(const SourceFacts& src, std::span<const FrameSpan> kept) {
  if (!src.frames.has_grid() || kept.empty()) return std::nullopt;
  const FrameTimeline out = src.frames.keeping(kept);
  return OutputPlan{out.count(), out.start(out.count()) - out.start(0), 1.0 / src.frames.fps(), std::nullopt};
}

std::vector<std::string> run_job_command(const std::vector<std::string>& cmd, double total_duration,
                                         const RunHooks& hooks) {
  const FilterScript script(cmd);
  const FfmpegRunResult run = run_ffmpeg_with_progress(script.command(), total_duration, hooks);
  if (run.exit_code < 0) throw std::runtime_error(abnormal_exit_text("ffmpeg", run.exit_code) + "\n" + summarize_ffmpeg_error(run.log));
  if (run.exit_code != 0) throw std::runtime_error(summarize_ffmpeg_error(run.log));
  std::vector<std::string> notes;
  for (const std::string& line : ffmpeg_error_lines(run.log)) {
    if (notes.size() == 4) break;  // the first few say what was met
    notes.push_back("FFmpeg 报告错误：" + line);
  }
  return notes;
}

}  // namespace vidprune
