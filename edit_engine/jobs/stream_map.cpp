/*
 * Works out what an edited output carries besides its picture, as cut points and ffmpeg arguments.
 * sound_tracks picks the tracks to read and whether each must be placed in time, sound_cut turns
 * the picture's kept stretches into the sound's, and carried_streams takes the filter's sound
 * labels and the side files and writes maps, encoder, metadata and dispositions, with notes for
 * the user on streams it drops. No state is held between calls: they agree through the same
 * SourceFacts, so label t must belong to src.sound[t].
 */
#include "edit_engine/jobs/stream_map.h"

#include <algorithm>
#include <cmath>

#include "edit_engine/output/output_paths.h"
#include "edit_engine/rules/frame_grid.h"

namespace vidprune {
namespace {

// Offsets below half a millisecond are no offsets: timestamps in
// milliseconds (Matroska) round to that.
constexpr double same_instant = 0.0005;

bool starts_at_zero(const StreamFacts& s) { return std::abs(s.start) < same_instant; }

// The note for a stream the output leaves out.
std::string left_out(const StreamFacts& s) {
  const std::string codec = s.codec.empty() ? "" : "（" + s.codec + "）";
  if (s.type == "subtitle") return "未保留字幕流" + codec;
  if (s.type == "attachment") return "未保留附件" + codec;
  if (s.type == "video") return s.cover_art ? "未保留封面图片" : "未保留另一路视频流" + codec;
  if (s.type == "audio") return "未保留音频流" + codec;
  return "未保留数据流" + codec;
}

void add(std::vector<std::string>& args, std::initializer_list<std::string> more) {
  args.insert(args.end(), more);
}

// Matches by the stream's place among the source's subtitle streams, counted from 0, not by its
// index in the file.
bool carried(const SideFiles& side, int subtitle_number) {
  return std::any_of(side.subtitles.begin(), side.subtitles.end(),
                     [&](const CutSubtitles& s) { return s.number == subtitle_number; });
}

}  // namespace

std::vector<SoundTrack> sound_tracks(const SourceFacts& src, bool keep_audio) {
  if (!keep_audio || src.sound.empty()) return {};
  // Both must start at zero, not merely together: picture and sound that both begin at 0.2 s still
  // give a track kept in place.
  const bool with_picture = starts_at_zero(src.picture) && starts_at_zero(src.sound.front());
  if (src.sound.size() == 1) return {SoundTrack{-1, !with_picture}};
  std::vector<SoundTrack> tracks;
  for (std::size_t t = 0; t < src.sound.size(); ++t) tracks.push_back({static_cast<int>(t), true});
  return tracks;
}

bool sound_is_plain(std::span<const SoundTrack> tracks) { return tracks.size() == 1 && !tracks[0].in_place; }

SoundCut sound_cut(std::span<const TimeRange> stretches, const SourceFacts& src) {
  SoundCut cut{{stretches.begin(), stretches.end()}, 0.0};
  if (cut.pieces.empty() || src.sound.empty()) return cut;
  const double first_frame = src.frames.has_grid() ? src.frames.start(0) : src.picture.start;
  // The lead-in moves the picture by whole ticks of its clock, so only a
  // picture with a listed clock gets one.
  double first_sound = first_frame;
  // One cut serves all tracks, so the earliest of them decides; a track that starts before zero
  // counts from zero.
  for (const StreamFacts& s : src.sound) first_sound = std::min(first_sound, std::max(s.start, 0.0));
  // With the first frame at 0.5 s and sound from 0, a first stretch of 0.5 to 4 becomes 0 to 4
  // with a lead of 0.5. A stretch that begins later than the first frame keeps its start, and the
  // lead stays 0.
  if (src.packets && src.packets->tb_num > 0 && cut.pieces.front().start <= first_frame + same_instant &&
      first_sound < first_frame - same_instant) {
    cut.pieces.front().start = first_sound;
    cut.lead = first_frame - first_sound;
  }
  // With the picture ending at 10.0 and the file at 10.3, a last piece that ends at 10.0 runs on
  // to 10.3. The max keeps a duration shorter than the piece from trimming it.
  if (cut.pieces.back().end >= picture_end(src) - same_instant)
    cut.pieces.back().end = std::max(cut.pieces.back().end, src.duration);
  return cut;
}

std::vector<std::string> sound_encoder_args(const SourceFacts& src, const std::string& out_path) {
  // The codecs each container holds.
  const std::string ext = ext_of(out_path);
  if (ext == ".webm") return {"-c:a", "libopus", "-b:a", "192k"};
  // The first track decides for all of them, and PCM of any width is written as 16-bit.
  if (ext == ".avi" && !src.sound.empty() && src.sound.front().codec.starts_with("pcm_")) return {"-c:a", "pcm_s16le"};
  return {"-c:a", "aac", "-b:a", "192k"};
}

CarriedStreams carried_streams(const SourceFacts& src, std::span<const std::string> sound_labels,
                               const std::string& out_path, const SideFiles& side) {
  CarriedStreams c;
  const std::string ext = ext_of(out_path);
  // The order of the maps numbers the output's streams: the label mapped first becomes a:0, which
  // the per-track options below count on.
  for (const std::string& label : sound_labels) add(c.args, {"-map", label});
  if (!sound_labels.empty()) {
    const std::vector<std::string> encoder = sound_encoder_args(src, out_path);
    c.args.insert(c.args.end(), encoder.begin(), encoder.end());
  }
  if (src.has_file_tags) add(c.args, {"-map_metadata", "0"});
  if (src.picture.tagged) add(c.args, {"-map_metadata:s:v:0", "0:s:v:0"});
  // A lone untagged track gets neither metadata nor disposition options. The test for labels comes
  // first, so front() is not reached without sound.
  if (sound_labels.size() > 1 || (!sound_labels.empty() && src.sound.front().tagged)) {
    for (std::size_t t = 0; t < sound_labels.size(); ++t) {
      const std::string n = std::to_string(t);
      if (src.sound[t].tagged) add(c.args, {"-map_metadata:s:a:" + n, "0:s:a:" + n});
      add(c.args, {"-disposition:a:" + n, src.sound[t].disposition});
    }
  }
  for (std::size_t t = 0; t < side.subtitles.size(); ++t) {
    const CutSubtitles& s = side.subtitles[t];
    const std::string n = std::to_string(t);
    // Input 0 is the source, so subtitle file t is input t + 1. With two subtitle files, the
    // chapters' file below is input 3; add_side_inputs must give them in this order.
    add(c.args, {"-map", std::to_string(t + 1) + ":s", "-c:s:" + n, s.codec});
    if (s.source.tagged) add(c.args, {"-map_metadata:s:s:" + n, "0:s:s:" + std::to_string(s.number)});
    add(c.args, {"-disposition:s:" + n, s.source.disposition});
  }
  if (!side.chapters.empty()) {
    add(c.args, {"-map_chapters", std::to_string(side.subtitles.size() + 1)});
  } else if (!src.chapters.empty()) {
    // ffmpeg would copy them at their old times, past the cuts.
    add(c.args, {"-map_chapters", "-1"});
    if (!carries_chapters(out_path)) c.notes.push_back("未保留章节");
  }
  bool attachments_mapped = false;
  int subtitle = 0;
  for (const StreamFacts& s : src.others) {
    // The number advances for every subtitle stream, carried or not, and for no other type, so it
    // stays the source's own count.
    if (s.type == "subtitle" && carried(side, subtitle++)) continue;
    // QuickTime keeps chapter titles in a text track, read as a data
    // stream: the chapters carry it.
    if (s.type == "data" && s.codec == "bin_data" && !src.chapters.empty()) continue;
    if (s.type == "attachment" && ext == ".mkv") {
      // Their names and types by hand: naming any stream's metadata above
      // ends ffmpeg's own copying of it.
      if (!attachments_mapped) add(c.args, {"-map", "0:t", "-c:t", "copy", "-map_metadata:s:t", "0:s:t"});
      attachments_mapped = true;
    } else {
      c.notes.push_back(left_out(s));
    }
  }
  return c;
}

}  // namespace vidprune
