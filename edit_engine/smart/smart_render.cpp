#include "edit_engine/smart/smart_render.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <stdexcept>

#include "edit_engine/jobs/job_command.h"
#include "edit_engine/jobs/job_steps.h"
#include "edit_engine/jobs/side_files.h"
#include "edit_engine/jobs/stream_map.h"
#include "edit_engine/output/output_check.h"
#include "edit_engine/output/output_paths.h"
#include "edit_engine/output/scratch_files.h"
#include "edit_engine/smart/hevc_piece_sets.h"
#include "edit_engine/smart/parallel_runs.h"
#include "edit_engine/smart/shared_bar.h"
#include "edit_engine/smart/smart_plan.h"
#include "edit_engine/smart/smart_sound.h"
#include "edit_engine/smart/ts_copy.h"
#include "media_tools/ffmpeg/picture_packets.h"
#include "media_tools/ffmpeg/probe.h"
#include "media_tools/ffmpeg/tool_path.h"
#include "media_tools/process/process.h"
#include "media_tools/text/text.h"
#include "media_tools/text/utf8_path.h"

namespace vidprune {
namespace {

// A run or a check that failed: the full re-encode takes over.
struct SmartFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An instant in whole microseconds, rounded up or to the nearest.
std::int64_t micros_up(double t) { return static_cast<std::int64_t>(std::ceil(t * 1e6 - 1e-3)); }
std::int64_t micros(double t) { return std::llround(t * 1e6); }

std::string seconds_text(std::int64_t us) { return format_fixed(static_cast<double>(us) / 1e6, 6); }

// A path inside a concat list: quoted, its quotes escaped.
std::string listed(const std::string& path) {
  std::string out = "'";
  for (char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The frames a piece file holds and the checksum of its parameter sets.
std::pair<std::int64_t, std::string> piece_facts(const std::string& path, const CancelToken* cancel) {
  const nlohmann::json answer =
      run_ffprobe_json({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets", "-show_data_hash",
                        "CRC32", "-show_entries", "stream=nb_read_packets,extradata_hash", "-of", "json",
                        tool_file_arg(path)},
                       cancel);
  try {
    const nlohmann::json stream = answer.at("streams").at(0);
    const auto packets = parse_int(stream.at("nb_read_packets").get<std::string>());
    if (packets) return {*packets, stream.value("extradata_hash", "")};
  } catch (const std::exception&) {
  }
  throw SmartFailure("ffprobe 的输出不是有效的 JSON");
}

bool picture_listed_alone(const KeyframeIndex& ix) {
  return ix.container.find("mp4") != std::string::npos && !ix.stream_id.empty();
}

bool is_mp4_family(const std::string& path) {
  const std::string ext = ext_of(path);
  return ext == ".mp4" || ext == ".mov" || ext == ".m4v";
}

bool is_ts_family(const std::string& path) {
  const std::string ext = ext_of(path);
  return ext == ".ts" || ext == ".mts" || ext == ".m2ts" || ext == ".m2t";
}

class Renderer {
 public:
  Renderer(const std::string& src, const SourceFacts& facts, const SmartSource& source, const SmartPlan& plan,
           std::span<const FrameSpan> kept, bool keep_audio, bool copy_sound, const std::string& out_path,
           const ScratchFolder& work, const RunHooks& hooks)
      : src_(src), facts_(facts), ix_(source.index), source_(source), plan_(plan), kept_(kept),
        out_frames_(facts.frames.keeping(kept)), keep_audio_(keep_audio), out_path_(out_path), work_(work),
        hooks_(hooks), bar_(hooks.on_progress),
        sound_(src, facts, sound_tracks(facts, keep_audio), sound_pieces(), sound_encoder_args(facts, out_path),
               copy_sound && sound_copyable(), work) {}

  void run() {
    // The encoded pieces and the side files are made side by side, then
    // joined with the copies; then the result is checked.
    source_entry_ = write_source_entry();
    // The probe's listing of the picture gives its packets' positions.
    if (mpegts()) ts_positions_ = ts_positions_of(*facts_.packets);
    std::vector<ParallelStep> pieces;
    pieces.push_back(step(0.01 * plan_.frames, [this](const RunHooks& h) { cut_side(h); }));
    if (sets_put_by_join()) pieces.push_back(step(COPY_COST, [this](const RunHooks& h) { write_sets_file(h); }));
    pieces.push_back(step(plan_.frames * SOUND_COST, [this](const RunHooks& h) { sound_.prepare(h); }));
    for (std::size_t i = 0; i < plan_.pieces.size(); ++i) {
      const Piece& p = plan_.pieces[i];
      if (!p.copy)
        pieces.push_back(step((p.end - p.first) * DECODE_COST + p.kept_frames(),
                              [this, i](const RunHooks& h) { encode_piece(i, h); }));
      else if (mpegts())
        pieces.push_back(step(p.kept_frames() * COPY_COST, [this, i](const RunHooks& h) { list_ts_copy(i, h); }));
    }
    const ParallelStep joining = step(plan_.frames * JOIN_COST, [this](const RunHooks& h) { join(h); });
    const std::vector<ParallelStep> checks = {
        step(plan_.frames * INDEX_COST, [this](const RunHooks& h) { check_frames(h); }),
        step(check_window_frames() * CHECK_COST, [this](const RunHooks& h) { check_joins(h); }),
        step(plan_.frames * INDEX_COST, [this](const RunHooks& h) { sound_.check(out_path_, h); })};

    run_in_parallel(pieces, hooks_.cancel_event, LANES);
    run_in_parallel({joining}, hooks_.cancel_event, 1);
    run_in_parallel(checks, hooks_.cancel_event, LANES);
  }

 private:
  // Rough costs in encoded frames, for the shares of the bar.
  static constexpr double COPY_COST = 0.01, DECODE_COST = 0.1, JOIN_COST = 0.02, INDEX_COST = 0.005,
                          CHECK_COST = 0.1, SOUND_COST = 0.01;
  static constexpr std::int64_t JOIN_CHECK_FRAMES = 10;  // decoded after each join
  // Runs side by side: two video runs and the side files keep two cores
  // busy while a run starts up or waits on the disk.
  static constexpr std::size_t LANES = SMART_PIECE_LANES;

  // A step worth `weight` of the bar whose runs end when the step's flag is
  // raised; its share is full once it has ended, whatever its runs reported.
  ParallelStep step(double weight, std::function<void(const RunHooks&)> body) {
    return [this, progress = bar_.share(weight), body = std::move(body)](const CancelToken& stop) {
      body(RunHooks{progress, &stop});
      if (progress) progress(1.0);
    };
  }

  // Where output frame i starts, in whole microseconds: every length in the
  // join is a difference of these, so no rounding adds up.
  std::int64_t out_us(std::int64_t i) const { return micros(out_frames_.start(i)); }

  // An MPEG-TS source's HEVC pieces are MPEG-TS, their parameter sets in
  // the stream alone: into an MPEG-TS output, the sets of an MP4 piece's
  // sample entry are put after a keyframe's own and win. H.264 pieces stay
  // MP4 (the entry's sets go only where a keyframe has none; and a short
  // MPEG-TS piece of H.264 with B-frames cannot be opened again: measured,
  // ffmpeg found no codec parameters in 4 frames).
  bool ts_pieces() const { return mpegts() && hevc(); }
  std::string piece_name(std::size_t i) const { return std::to_string(i) + (ts_pieces() ? ".ts" : ".mp4"); }
  std::string piece_path(std::size_t i) const { return work_.file(piece_name(i)); }

  bool hevc() const { return ix_.codec == "hevc"; }
  // MPEG-TS's copies are read by byte position (ts_copy), each through a
  // list of its own that gives its picture alone.
  bool mpegts() const { return ix_.container == "mpegts"; }
  // HEVC has no id of its own for the encoded pieces' parameter sets, and
  // the concat demuxer puts no set in the stream for it: from MP4 or
  // Matroska the join puts the source's before every keyframe (hev1), and
  // each encoded piece's own follow them in its keyframes
  // (hevc_piece_sets), its marks removed again. MPEG-TS carries them in
  // the stream already.
  bool sets_put_by_join() const { return hevc() && !mpegts(); }
  // Whether the join reads a piece from the source by its in and out points.
  bool read_by_time(const Piece& p) const { return p.copy && !mpegts(); }
  // The list that gives an MPEG-TS copy's picture to the join.
  std::string ts_copy_list(std::size_t i) const { return std::to_string(i) + ".ffconcat"; }

  // The stretches of the file's timeline that the kept frames cover.
  std::vector<TimeRange> stretches() const { return span_times(kept_, facts_.frames); }

  // Whether the sound's packets may be copied: from MP4, QuickTime or
  // Matroska into one of those.
  bool sound_copyable() const {
    const auto has = [this](const char* name) { return ix_.container.find(name) != std::string::npos; };
    return (has("mp4") || has("matroska")) && (is_mp4_family(out_path_) || ext_of(out_path_) == ".mkv");
  }

  // Where the sound of every track is cut: the full job's cut.
  SoundCut cut_sound() const {
    return facts_.sound.empty() || !keep_audio_ ? SoundCut{} : sound_cut(stretches(), facts_);
  }
  std::vector<TimeRange> sound_pieces() const { return cut_sound().pieces; }

  // Subtitles and chapters cut to what the output holds, the sound kept
  // before the first frame included, as the full job cuts them.
  void cut_side(const RunHooks& hooks) {
    const PictureCut picture{{kept_.begin(), kept_.end()}, stretches(), false, {}};
    const SoundChoice sound = keep_audio_ ? SoundChoice::Cut : SoundChoice::Dropped;
    side_ = cut_side_files(src_, facts_, output_stretches(facts_, picture, sound), out_path_, hooks.cancel_event);
  }

  // A copied stretch of an MPEG-TS source as the join reads it: its bytes
  // of the source, its picture alone; the join times it from its first
  // frame, as a piece. One the demuxer cannot read alone (a few packets) is
  // copied into a piece.
  void list_ts_copy(std::size_t i, const RunHooks& hooks) {
    const Piece& p = plan_.pieces[i];
    std::string url;
    try {
      url = ts_stretch_url(src_, ix_, ts_positions_, p.first, p.end, hooks.cancel_event);
    } catch (const std::runtime_error&) {
      if (hooks.cancel_event && hooks.cancel_event->cancelled()) throw;
      ts_copied_[i] = 1;
      const double seconds = static_cast<double>(p.kept_frames()) / std::max(facts_.fps, 1.0);
      copy_ts_stretch(src_, ix_, ts_positions_, p.first, p.end, piece_path(i), seconds, hooks);
      return;
    }
    std::ofstream out(native_path(work_.file(ts_copy_list(i))), std::ios::binary);
    out << "ffconcat version 1.0\nfile " << listed(url) << "\nstream\nexact_stream_id " << ts_positions_.pid << "\n";
    if (!out) throw SmartFailure("无法写入片段列表");
  }

  // The file whose parameter sets the join puts before every keyframe: the
  // source's first picture packet alone. (A list's entry of the source
  // itself ending before that packet would still give Matroska's first
  // packets, which have no decode time to end by; and a file of no packet
  // is no valid MP4 or Matroska.)
  static constexpr const char* SETS_FILE = "sets.mp4";
  void write_sets_file(const RunHooks& hooks) const {
    run_job_command({"ffmpeg", "-y", "-i", tool_file_arg(src_), "-map", "0:v:0", "-c:v", "copy", "-frames:v", "1",
                     "-video_track_timescale", std::to_string(ix_.tb_den), tool_file_arg(work_.file(SETS_FILE))},
                    0.0, hooks);
    if (!four_byte_lengths(work_.file(SETS_FILE))) throw SmartFailure("HEVC 的单元长度不是 4 字节，无法与重编码片段拼接");
  }

  // Decoding starts at the piece's cut point (a seek to the instant rounded
  // up lands on it, not a group before); each kept frame is picked by its
  // time on the file's timeline and keeps its own duration, so that a
  // variable rate stays what it was.
  void encode_piece(std::size_t i, const RunHooks& hooks) {
    const Piece& piece = plan_.pieces[i];
    const double tick = static_cast<double>(ix_.tb_num) / static_cast<double>(ix_.tb_den);
    // The picture as it is stored: the join keeps the source's turn for
    // all of it, a piece turned in its pixels would be turned twice.
    std::vector<std::string> cmd = {"ffmpeg", "-y", "-noautorotate"};
    std::string graph = build_timed_select(piece.kept, facts_.frames, tick);
    if (mpegts()) {
      // Read from the cut point's packet on, and timed from it: where ffmpeg
      // starts an MPEG-TS input's clock depends on the streams it reads.
      cmd.insert(cmd.end(), {"-copyts", "-protocol_whitelist", "subfile,file", "-i",
                             ts_read_url(src_, ts_read_start(src_, ts_positions_, piece.first, hooks.cancel_event))});
      graph = "setpts=PTS-STARTPTS+" + std::to_string(std::llround(facts_.frames.start(piece.first) / tick)) + "," +
              graph;
    } else {
      cmd.insert(cmd.end(), {"-noaccurate_seek", "-ss", seconds_text(micros_up(facts_.frames.start(piece.first))),
                             "-copyts", "-start_at_zero", "-i", tool_file_arg(src_)});
    }
    cmd.insert(cmd.end(), {"-map", "0:v:0", "-vf", graph, "-frames:v", std::to_string(piece.kept_frames())});
    // Each frame keeps its timestamp, on the source's clock.
    cmd.insert(cmd.end(), {"-fps_mode", "passthrough", "-enc_time_base:v",
                           std::to_string(ix_.tb_num) + "/" + std::to_string(ix_.tb_den)});
    cmd.insert(cmd.end(), source_.encoder_args.begin(), source_.encoder_args.end());
    // In an MPEG-TS output the sets travel in the stream alone: the piece's
    // own before each of its keyframes (x265 repeats them itself).
    if (mpegts() && !hevc()) cmd.insert(cmd.end(), {"-bsf:v", "dump_extra=freq=keyframe"});
    if (!ts_pieces()) cmd.insert(cmd.end(), {"-video_track_timescale", std::to_string(ix_.tb_den)});
    cmd.push_back(tool_file_arg(piece_path(i)));
    run_job_command(cmd, static_cast<double>(piece.kept_frames()) / std::max(facts_.fps, 1.0), hooks);
    const auto [frames, hash] = piece_facts(piece_path(i), hooks.cancel_event);
    if (frames != piece.kept_frames()) throw SmartFailure("重编码片段帧数不符");
    // Other parameter sets than the source's travel in the stream itself.
    if (hash != ix_.extradata_hash) own_sets_ = true;
    if (sets_put_by_join()) mark_piece_keyframes(piece_path(i), hooks.cancel_event);
  }

  // The source as the concat demuxer reads it for the copied stretches. A
  // copied stretch ends at a decode time, and a sound packet read ahead of
  // the picture would end it early: MP4 and QuickTime files often hold a
  // second of sound ahead, and a list of its own gives their picture alone.
  // (Matroska is interleaved closely by its muxers, and the check of the
  // frames catches a stretch that ended early; MPEG-TS is read by byte
  // position, ts_copy.)
  std::string write_source_entry() const {
    const std::string source = listed(utf8_path(std::filesystem::absolute(native_path(src_))));
    if (!picture_listed_alone(ix_)) return source;
    const std::string list = work_.file("picture.ffconcat");
    std::ofstream out(native_path(list), std::ios::binary);
    out << "ffconcat version 1.0\nfile " << source << "\nduration " << seconds_text(micros_up(facts_.duration))
        << "\nstream\nexact_stream_id " << ix_.stream_id << "\n";
    if (!out) throw SmartFailure("无法写入片段列表");
    return "picture.ffconcat";
  }

  // A timestamp of the source as its entry in the list reads it: the file's
  // own, or, through the list of the picture alone, on the file's timeline.
  double entry_seconds(std::int64_t ticks) const {
    return ix_.seconds(ticks) + (picture_listed_alone(ix_) ? 0.0 : ix_.container_start);
  }

  // Between the decode times of the last packet of a copy and the next, in
  // microseconds.
  std::int64_t outpoint_us(std::int64_t end) const {
    if (ix_.dts[end - 1] == NO_DTS || ix_.dts[end] == NO_DTS) throw SmartFailure("视频包没有解码时间戳");
    return micros((entry_seconds(ix_.dts[end - 1]) + entry_seconds(ix_.dts[end])) / 2);
  }

  // The list's lines that read a copied stretch from the source.
  std::string copy_entry(const Piece& p, std::int64_t inpoint) const {
    // The source's own path is absolute: "safe" concat lists refuse it.
    std::string entry = "file " + source_entry_ + "\noption safe 0\ninpoint " + seconds_text(inpoint) + "\n";
    if (p.end < std::ssize(ix_.dts)) entry += "outpoint " + seconds_text(outpoint_us(p.end)) + "\n";
    return entry;
  }

  // Where a seek to a copy's cut point aims: halfway between two frames
  // about halfway through its first group (and before the copy's out
  // point), on an instant
  // that is a whole number of microseconds and of ticks of the stream's
  // clock. A container's index times a keyframe by its display time
  // (Matroska) or by its decode time moved by the first packet's reordering
  // delay (MP4), which lies after the display time where the delay changes
  // (a variable rate): aimed at the display time, such a seek landed a whole
  // group early. And the concat demuxer turns a seek's instant into ticks
  // and back with different roundings, so that one between two ticks can
  // end up past its own limit ("Operation not permitted"). The entry's start
  // moves by as much as the aim lies past the cut point (write_list), so no
  // frame moves.
  std::int64_t seek_target(const Piece& copy) const {
    const FrameTimeline& f = facts_.frames;
    // Before the next keyframe of the container's index, a cut point or not
    // (an open group's keyframe): a seek past one lands on it.
    const auto& keys = ix_.key_frames;
    const auto next = std::upper_bound(keys.begin(), keys.end(), copy.first);
    const std::int64_t until = next == keys.end() ? copy.end : std::min(*next, copy.end);
    const std::int64_t middle = copy.first + (until - copy.first - 1) / 2;  // middle + 1 <= until
    const std::int64_t shown = micros_up(entry_seconds(ix_.frame_pts[copy.first]));
    std::int64_t aim = micros_up(entry_seconds(ix_.frame_pts[copy.first]) +
                                 (f.start(middle) + f.start(middle + 1)) / 2 - f.start(copy.first));
    // The fewest ticks that are whole microseconds, and as many microseconds.
    const std::int64_t us_per_tb = ix_.tb_num * 1'000'000;
    const std::int64_t step = ix_.tb_den / std::gcd(us_per_tb, ix_.tb_den) * us_per_tb / ix_.tb_den;
    if (step > 0) aim = (aim + step - 1) / step * step;
    // A short copy's out point may come first: then its display time.
    if (copy.end < std::ssize(ix_.dts) && aim >= outpoint_us(copy.end)) return shown;
    return aim;
  }

  // How far the first entry's frames come out early (in µs).
  std::int64_t first_entry_shift() const {
    const Piece& first = plan_.pieces.front();
    return read_by_time(first) ? seek_past(first) : 0;
  }

  // How far past its cut point a copy's in point lies.
  std::int64_t seek_past(const Piece& copy) const {
    return seek_target(copy) - micros_up(entry_seconds(ix_.frame_pts[copy.first]));
  }

  // The concat demuxer's list: each copied stretch read from the source
  // from its cut point up to a decode time between its last packet and the
  // next, each encoded piece whole. The demuxer times an entry's packets
  // from its in point on, from where the lengths of the entries before put
  // it: an in point after the cut point's display time moves the entry's
  // start by as much, so that every frame keeps its exact place. (The first
  // entry starts at 0 and its cut point is the first frame, or a seek that
  // misses it shows in the check of the frames.)
  std::string write_list() const {
    std::vector<std::int64_t> starts;  // of each entry, in microseconds
    std::vector<std::int64_t> inpoints;
    std::int64_t frames = 0;
    for (std::size_t i = 0; i < plan_.pieces.size(); ++i) {
      const Piece& p = plan_.pieces[i];
      // The first entry starts at 0 whatever its in point: the join's offset
      // of the picture moves every entry by its shift (first_entry_shift),
      // which the later ones take back.
      std::int64_t start = i == 0 ? 0 : out_us(frames) - first_entry_shift();
      if (read_by_time(p)) {
        if (i > 0) start += seek_past(p);
        inpoints.push_back(seek_target(p));
      } else {
        inpoints.push_back(0);
      }
      starts.push_back(start);
      frames += p.kept_frames();
    }
    starts.push_back(out_us(frames) - first_entry_shift());

    const std::string list = work_.file("pieces.ffconcat");
    std::ofstream out(native_path(list), std::ios::binary);
    out << "ffconcat version 1.0\n";
    // The joined stream takes its parameter sets from the list's first
    // file, and the join puts those before every keyframe: the source's,
    // even where an encoded piece comes first, from the file of its first
    // packet, read up to an out point before it.
    constexpr std::int64_t before_every_packet = -1'000'000'000'000;  // µs
    if (sets_put_by_join())
      out << "file " << SETS_FILE << "\noutpoint " << seconds_text(before_every_packet) << "\nduration 0\n";
    for (std::size_t i = 0; i < plan_.pieces.size(); ++i) {
      const Piece& p = plan_.pieces[i];
      if (read_by_time(p)) {
        out << copy_entry(p, inpoints[i]);
      } else if (p.copy && mpegts() && !ts_copied_[i]) {
        // The source's own path is absolute: "safe" concat lists refuse it.
        out << "file " << ts_copy_list(i) << "\noption safe 0\n";
      } else {
        out << "file " << piece_name(i) << "\n";
      }
      out << "duration " << seconds_text(starts[i + 1] - starts[i]) << "\n";
    }
    if (!out) throw SmartFailure("无法写入片段列表");
    return list;
  }

  // One run: the source (its sound, tags and attachments, as the full job
  // reads them), the side files, and the joined picture, copied.
  void join(const RunHooks& hooks) {
    const std::vector<SoundTrack> tracks = sound_tracks(facts_, keep_audio_);
    const SoundCut sound = tracks.empty() ? SoundCut{} : cut_sound();
    // The tracks encoded whole, and the copied ones' inputs after the picture's.
    std::string graph;
    std::vector<std::string> labels;
    std::vector<std::string> sound_inputs;
    std::vector<std::string> copied;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
      if (sound_.copied(t)) {
        sound_inputs.insert(sound_inputs.end(), {"-f", "concat", "-safe", "0", "-i", tool_file_arg(sound_.list(t))});
        labels.push_back(std::to_string(side_.subtitles.size() + (side_.chapters.empty() ? 2 : 3) + copied.size() / 2) +
                         ":a:0");
        copied.insert(copied.end(), {"-c:a:" + std::to_string(t), "copy"});
      } else {
        if (!graph.empty()) graph += ";";
        graph += build_audio_concat(sound.pieces, "", tracks[t]);
        labels.push_back(tracks[t].out_label());
      }
    }
    // The joined picture's timestamps as the list gives them (its first
    // frame at 0, or where it started against the sound kept before it):
    // ffmpeg would otherwise move each input to start at 0 by its own first
    // decode time, the picture by its reordering delay.
    std::vector<std::string> cmd = {"ffmpeg", "-y", "-copyts"};
    // The sound and the rest on the file's timeline, as the full job reads
    // them, where it does not start at 0 (MPEG-TS's never does).
    if (ix_.container_start != 0.0) cmd.insert(cmd.end(), {"-itsoffset", format_fixed(-ix_.container_start, 6)});
    cmd.insert(cmd.end(), {"-i", tool_file_arg(src_)});
    add_side_inputs(cmd, side_);
    const std::string picture_input = std::to_string(side_.subtitles.size() + (side_.chapters.empty() ? 1 : 2));
    // The picture starts where it started against the sound kept before
    // it; a first copied entry read from past its cut point, that much
    // later still.
    const std::int64_t shift = micros(sound.lead) + first_entry_shift();
    if (shift != 0) cmd.insert(cmd.end(), {"-itsoffset", seconds_text(shift)});
    // MPEG-TS copies are read by byte position, through the file protocol.
    if (mpegts()) cmd.insert(cmd.end(), {"-protocol_whitelist", "subfile,file"});
    cmd.insert(cmd.end(), {"-f", "concat", "-safe", "0", "-i", tool_file_arg(write_list())});
    cmd.insert(cmd.end(), sound_inputs.begin(), sound_inputs.end());
    if (!graph.empty()) cmd.insert(cmd.end(), {"-filter_complex", graph});
    cmd.insert(cmd.end(), {"-map", picture_input + ":v:0", "-c:v", "copy"});
    // The marks have done their work once the sets are in place: the
    // output holds no unit of a reserved type.
    if (sets_put_by_join()) cmd.insert(cmd.end(), {"-bsf:v:0", "hevc_mp4toannexb,filter_units=remove_types=22"});
    if (is_mp4_family(out_path_)) {
      if (hevc()) cmd.insert(cmd.end(), {"-tag:v", "hev1"});
      else if (own_sets_) cmd.insert(cmd.end(), {"-tag:v", "avc3"});
      cmd.insert(cmd.end(), {"-video_track_timescale", std::to_string(ix_.tb_den)});
    }
    if (tracks.empty()) cmd.push_back("-an");
    const CarriedStreams carried = carried_streams(facts_, labels, out_path_, side_);
    cmd.insert(cmd.end(), carried.args.begin(), carried.args.end());
    cmd.insert(cmd.end(), copied.begin(), copied.end());
    // The sound is cut to its length already, a tail past the picture's
    // end included, as the full job keeps it.
    cmd.push_back(tool_file_arg(out_path_));
    try {
      run_job_command(cmd, facts_.duration, hooks);
    } catch (const std::runtime_error& e) {
      throw SmartFailure(std::string("拼接失败：") + e.what());
    }
  }

  // Windows of the result to decode: the first frames of every piece that
  // follows a join, and of an encoded first piece; windows that meet are
  // one. Each begins at a keyframe (a cut point, or the start of an
  // encode), so a window decodes only its own frames.
  std::vector<FrameSpan> check_windows() const {
    std::vector<FrameSpan> windows;
    std::int64_t at = 0;
    for (std::size_t i = 0; i < plan_.pieces.size(); ++i) {
      const Piece& p = plan_.pieces[i];
      if (i > 0 || !p.copy) {
        const FrameSpan window{at, std::min(at + JOIN_CHECK_FRAMES, plan_.frames)};
        if (!windows.empty() && windows.back().end >= window.begin) windows.back().end = window.end;
        else windows.push_back(window);
      }
      at += p.kept_frames();
    }
    return windows;
  }

  std::int64_t check_window_frames() const {
    std::int64_t n = 0;
    for (const FrameSpan& w : check_windows()) n += w.end - w.begin;
    return n;
  }

  // The result holds the planned frames, each where the frame timeline of
  // what was kept puts it, and is what the full job's output would be
  // checked for: one listing of the result serves both checks.
  void check_frames(const RunHooks& hooks) const {
    // The sound is listed only where its length is planned (the joined
    // picture is the result's first stream).
    const std::optional<OutputPlan> planned = planned_output(facts_, kept_);
    const ListedOutput got = list_output_pictures(
        out_path_, hooks.cancel_event, planned && planned->sound_seconds.has_value(),
        is_mp4_family(out_path_) ? std::optional(static_cast<double>(out_us(plan_.frames)) / 1e6) : std::nullopt);
    if (planned)
      if (const std::optional<std::string> mismatch = output_mismatch(got.facts, *planned))
        throw SmartFailure(*mismatch);
    const std::vector<double>& starts = got.picture_starts;
    if (std::ssize(starts) != plan_.frames) throw SmartFailure("结果帧数不符");
    for (std::size_t i = 0; i < starts.size(); ++i)
      if (std::abs(starts[i] - starts[0] - out_frames_.start(static_cast<std::int64_t>(i))) > 0.001)
        throw SmartFailure("结果的时间戳与源不符");
  }

  // Every join decodes without an error.
  void check_joins(const RunHooks& hooks) const {
    const std::vector<FrameSpan> windows = check_windows();
    if (windows.empty()) return;
    std::vector<std::string> cmd = {"ffmpeg", "-xerror"};
    // A seek in MPEG-TS lands near the window's keyframe, not on it: read
    // from it by byte position.
    const std::optional<TsPositions> ts = is_ts_family(out_path_)
                                              ? std::optional(ts_packet_positions(out_path_, hooks.cancel_event))
                                              : std::nullopt;
    for (const FrameSpan& w : windows) {
      const std::string length = seconds_text(out_us(w.end) - out_us(w.begin));
      if (ts)
        cmd.insert(cmd.end(), {"-protocol_whitelist", "subfile,file", "-t", length, "-i",
                               ts_read_url(out_path_, ts_read_start(out_path_, *ts, w.begin, hooks.cancel_event))});
      else
        cmd.insert(cmd.end(), {"-ss", seconds_text(out_us(w.begin)), "-t", length, "-i", tool_file_arg(out_path_)});
    }
    for (std::size_t i = 0; i < windows.size(); ++i) cmd.insert(cmd.end(), {"-map", std::to_string(i) + ":v:0"});
    cmd.insert(cmd.end(), {"-f", "null", "-"});
    run_job_command(cmd, static_cast<double>(out_us(windows.front().end) - out_us(windows.front().begin)) / 1e6, hooks);
  }

  const std::string& src_;
  const SourceFacts& facts_;
  const KeyframeIndex& ix_;
  const SmartSource& source_;
  const SmartPlan& plan_;
  std::span<const FrameSpan> kept_;
  const FrameTimeline out_frames_;
  bool keep_audio_;
  const std::string& out_path_;
  const ScratchFolder& work_;
  const RunHooks& hooks_;
  SharedBar bar_;
  SideFiles side_;
  SmartSound sound_;
  std::string source_entry_;  // how the lists name the source
  TsPositions ts_positions_;  // of an MPEG-TS source's video packets
  std::vector<char> ts_copied_ = std::vector<char>(plan_.pieces.size());  // MPEG-TS copies written as pieces
  bool own_sets_ = false;  // set by the encodes, which all end before the join
};

}  // namespace

std::string smart_render(const std::string& src, const SourceFacts& facts, const SmartSource& source,
                         const SmartPlan& plan, std::span<const FrameSpan> kept, bool keep_audio,
                         const std::string& out_path, const RunHooks& hooks) {
  try {
    // Beside the output, for the encoded pieces; removed with everything in it.
    const ScratchFolder work(utf8_path(native_path(out_path).parent_path()), ".vidprune-smart-");
    try {
      Renderer(src, facts, source, plan, kept, keep_audio, true, out_path, work, hooks).run();
    } catch (const SoundCopyFailure&) {
      if (hooks.cancel_event && hooks.cancel_event->cancelled()) throw;
      // The copied sound did not come out as planned: the same join again,
      // every track encoded whole as the full job encodes it.
      remove_quietly(out_path);
      Renderer(src, facts, source, plan, kept, keep_audio, false, out_path, work, hooks).run();
    }
    return "";
  } catch (const SpawnError&) {
    remove_quietly(out_path);
    throw;
  } catch (const std::exception& e) {
    remove_quietly(out_path);
    if (hooks.cancel_event && hooks.cancel_event->cancelled()) throw;
    return e.what();
  }
}

}  // namespace vidprune
