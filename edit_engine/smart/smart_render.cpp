#include "edit_engine/smart/smart_render.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "edit_engine/jobs/filter_graph.h"
#include "edit_engine/output/output_paths.h"
#include "edit_engine/output/scratch_files.h"
#include "edit_engine/smart/parallel_runs.h"
#include "edit_engine/smart/shared_bar.h"
#include "edit_engine/smart/smart_plan.h"
#include "media_tools/ffmpeg/probe.h"
#include "media_tools/ffmpeg/tool_path.h"
#include "media_tools/process/process.h"
#include "media_tools/text/text.h"

namespace vidprune {
namespace {

// A run or a check that failed: the full re-encode takes over.
struct SmartFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Frame i's instant in microseconds, rounded.
std::int64_t frame_us(const KeyframeIndex& ix, std::int64_t i) {
  return static_cast<std::int64_t>(std::llround(static_cast<long double>(i) * ix.rate_den * 1'000'000 / ix.rate_num));
}

std::string seconds_text(std::int64_t us) {
  return format_fixed(static_cast<double>(us) / 1e6, 6);
}

std::string pts_seconds(const KeyframeIndex& ix, std::int64_t pts) {
  return format_fixed(static_cast<double>(pts) * ix.tb_num / ix.tb_den, 6);
}

// Runs one ffmpeg step; a run that failed or was stopped throws its summary
// (whether the user stopped is the caller's to tell).
void run_step(const std::vector<std::string>& cmd, double seconds, const RunHooks& hooks) {
  const FfmpegRunResult r = run_ffmpeg_with_progress(cmd, seconds, hooks);
  if (r.exit_code != 0) throw SmartFailure(summarize_ffmpeg_error(r.log));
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

// The select filter that keeps the spans of a piece, by timestamp.
std::string select_filter(const KeyframeIndex& ix, const Piece& piece) {
  std::vector<PtsSpan> spans;
  for (const FrameSpan& s : piece.kept) spans.push_back({ix.frame_pts[s.begin], ix.frame_pts[s.end - 1]});
  return build_pts_select(spans, ix.rate_num, ix.rate_den);
}

class Renderer {
 public:
  Renderer(const std::string& src, const SmartSource& source, const SmartPlan& plan, bool keep_audio,
           const std::string& out_path, const ScratchFolder& work, const RunHooks& hooks)
      : src_(src), ix_(source.index), source_(source), plan_(plan), keep_audio_(keep_audio),
        out_path_(out_path), work_(work), hooks_(hooks), bar_(hooks.on_progress) {}

  void run() {
    // The sound, the copies and each encoded piece are made side by side,
    // then joined; then the result and the encoded pieces are checked side
    // by side.
    std::vector<ParallelStep> pieces;
    if (keep_audio_) pieces.push_back(step(plan_.frames * AUDIO_COST, [this](const RunHooks& h) { make_audio(h); }));
    std::vector<std::size_t> copies;
    double copied = 0.0;
    for (std::size_t i = 0; i < plan_.pieces.size(); ++i) {
      const Piece& p = plan_.pieces[i];
      if (p.copy) {
        copies.push_back(i);
        copied += p.kept_frames() * COPY_COST;
      } else {
        const double weight = (p.end - p.first) * DECODE_COST + p.kept_frames();
        pieces.push_back(step(weight, [this, i](const RunHooks& h) { encode_piece(i, h); }));
      }
    }
    if (!copies.empty()) pieces.push_back(step(copied, [this, copies](const RunHooks& h) { copy_pieces(copies, h); }));
    const ParallelStep joining = step(plan_.frames * JOIN_COST, [this](const RunHooks& h) { join(h); });
    std::vector<ParallelStep> checks = {
        step(plan_.frames * INDEX_COST, [this](const RunHooks& h) { check_frames(h); }),
        step(check_window_frames() * CHECK_COST, [this](const RunHooks& h) { check_joins(h); })};
    for (std::size_t i = 0; i < plan_.pieces.size(); ++i)
      if (!plan_.pieces[i].copy) checks.push_back(step(PIECE_CHECK_COST, [this, i](const RunHooks& h) { check_piece(i, h); }));

    run_in_parallel(pieces, hooks_.cancel_event, LANES);
    run_in_parallel({joining}, hooks_.cancel_event, 1);
    run_in_parallel(checks, hooks_.cancel_event, LANES);
  }

 private:
  // Rough costs in encoded frames, for the shares of the bar.
  static constexpr double COPY_COST = 0.01, DECODE_COST = 0.1, AUDIO_COST = 0.03, JOIN_COST = 0.01,
                          INDEX_COST = 0.005, CHECK_COST = 0.1, PIECE_CHECK_COST = 1.0;
  static constexpr std::int64_t JOIN_CHECK_FRAMES = 10;  // decoded after each join
  // Runs side by side: the sound and two video runs keep two cores busy
  // while a run starts up or waits on the disk.
  static constexpr std::size_t LANES = 3;

  // A step worth `weight` of the bar whose runs end when the step's flag is
  // raised; its share is full once it has ended, whatever its runs reported.
  ParallelStep step(double weight, std::function<void(const RunHooks&)> body) {
    return [this, progress = bar_.share(weight), body = std::move(body)](const CancelToken& stop) {
      body(RunHooks{progress, &stop});
      if (progress) progress(1.0);
    };
  }

  double seconds_of(std::int64_t frames) const { return static_cast<double>(frame_us(ix_, frames)) / 1e6; }

  std::string timescale() const { return std::to_string(ix_.tb_den); }

  std::string piece_path(std::size_t i) const { return work_.file(std::to_string(i) + ".mp4"); }

  // Every copied piece in one run: each from its cut point, as many packets
  // as it has frames.
  void copy_pieces(const std::vector<std::size_t>& copies, const RunHooks& hooks) {
    std::vector<std::string> cmd = {"ffmpeg", "-y"};
    std::int64_t longest = 0;
    for (const std::size_t i : copies) {
      cmd.insert(cmd.end(), {"-ss", pts_seconds(ix_, ix_.frame_pts[plan_.pieces[i].first]), "-i", tool_file_arg(src_)});
      longest = std::max(longest, plan_.pieces[i].kept_frames());
    }
    for (std::size_t k = 0; k < copies.size(); ++k) {
      cmd.insert(cmd.end(), {"-map", std::to_string(k) + ":v:0", "-c", "copy", "-frames:v",
                             std::to_string(plan_.pieces[copies[k]].kept_frames()), "-video_track_timescale",
                             timescale(), tool_file_arg(piece_path(copies[k]))});
    }
    run_step(cmd, seconds_of(longest), hooks);
  }

  // Decoding starts at the piece's cut point; the original timestamps pick
  // the kept frames exactly.
  void encode_piece(std::size_t i, const RunHooks& hooks) {
    const Piece& piece = plan_.pieces[i];
    const std::string path = piece_path(i);
    const std::vector<std::string> cmd = {
        "ffmpeg", "-y", "-noaccurate_seek", "-ss", pts_seconds(ix_, ix_.frame_pts[piece.first]), "-copyts",
        "-i", tool_file_arg(src_), "-map", "0:v:0", "-vf", select_filter(ix_, piece), "-fps_mode", "passthrough",
        "-frames:v", std::to_string(piece.kept_frames()), "-c:v", "libx264", "-pix_fmt", "yuv420p",
        "-x264-params", source_.x264_params, "-video_track_timescale", timescale(), tool_file_arg(path)};
    run_step(cmd, seconds_of(piece.kept_frames()), hooks);
  }

  // An encoded piece holds its frames and the source's parameter sets (the
  // join would take other ones in band without a word).
  void check_piece(std::size_t i, const RunHooks& hooks) const {
    const auto [frames, hash] = piece_facts(piece_path(i), hooks.cancel_event);
    if (frames != plan_.pieces[i].kept_frames()) throw SmartFailure("片段帧数不符");
    if (hash != ix_.extradata_hash) throw SmartFailure("重编码片段的参数集与源不同");
  }

  // The kept frames as one ascending list of spans.
  std::vector<FrameSpan> all_kept() const {
    std::vector<FrameSpan> spans;
    for (const Piece& p : plan_.pieces)
      for (const FrameSpan& s : p.kept) {
        if (!spans.empty() && spans.back().end == s.begin) spans.back().end = s.end;
        else spans.push_back(s);
      }
    return spans;
  }

  void make_audio(const RunHooks& hooks) {
    std::vector<TimeRange> spans;
    for (const FrameSpan& s : all_kept())
      spans.push_back({static_cast<double>(frame_us(ix_, s.begin)) / 1e6, static_cast<double>(frame_us(ix_, s.end)) / 1e6});
    // AAC's default coder takes about three times as long over float
    // samples finer than 16 bits (as decoded AAC is) as over 16-bit ones;
    // at 192 kb/s the finer steps are far below what it keeps anyway.
    const std::string graph = build_audio_concat(spans, ",aformat=sample_fmts=s16");
    const std::vector<std::string> cmd = {"ffmpeg", "-y", "-vn", "-i", tool_file_arg(src_), "-filter_complex", graph,
                                          "-map", "[aout]", "-c:a", "aac", "-b:a", "192k",
                                          tool_file_arg(work_.file("audio.m4a"))};
    run_step(cmd, seconds_of(plan_.frames), hooks);
  }

  // The concat demuxer's list with each piece's exact length, so that no
  // rounding accumulates over the joins.
  void join(const RunHooks& hooks) {
    const std::string list = work_.file("pieces.ffconcat");
    {
      std::ofstream out(native_path(list), std::ios::binary);
      out << "ffconcat version 1.0\n";
      std::int64_t frames = 0;
      for (std::size_t i = 0; i < plan_.pieces.size(); ++i) {
        const std::int64_t before = frame_us(ix_, frames);
        frames += plan_.pieces[i].kept_frames();
        out << "file '" << i << ".mp4'\nduration " << seconds_text(frame_us(ix_, frames) - before) << "\n";
      }
      if (!out) throw SmartFailure("无法写入片段列表");
    }
    std::vector<std::string> cmd = {"ffmpeg", "-y", "-f", "concat", "-i", tool_file_arg(list)};
    if (keep_audio_) cmd.insert(cmd.end(), {"-i", tool_file_arg(work_.file("audio.m4a"))});
    cmd.insert(cmd.end(), {"-map", "0:v:0"});
    if (keep_audio_) cmd.insert(cmd.end(), {"-map", "1:a:0"});
    cmd.insert(cmd.end(), {"-c", "copy"});
    const std::string ext = ext_of(out_path_);
    if (ext == ".mp4" || ext == ".mov" || ext == ".m4v") cmd.insert(cmd.end(), {"-video_track_timescale", timescale()});
    cmd.push_back(tool_file_arg(out_path_));
    run_step(cmd, seconds_of(plan_.frames), hooks);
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

  // The result holds the planned number of frames, evenly spaced.
  void check_frames(const RunHooks& hooks) const {
    const KeyframeIndex out = read_keyframe_index(out_path_, hooks.cancel_event);
    if (static_cast<std::int64_t>(out.frame_pts.size()) != plan_.frames) throw SmartFailure("结果帧数不符");
    if (!has_constant_rate(out)) throw SmartFailure("结果的时间戳不均匀");
  }

  // Every join decodes without an error.
  void check_joins(const RunHooks& hooks) const {
    const std::vector<FrameSpan> windows = check_windows();
    if (windows.empty()) return;
    std::vector<std::string> cmd = {"ffmpeg", "-xerror"};
    for (const FrameSpan& w : windows) {
      cmd.insert(cmd.end(), {"-ss", seconds_text(frame_us(ix_, w.begin)), "-t",
                             seconds_text(frame_us(ix_, w.end) - frame_us(ix_, w.begin)), "-i", tool_file_arg(out_path_)});
    }
    for (std::size_t i = 0; i < windows.size(); ++i) cmd.insert(cmd.end(), {"-map", std::to_string(i) + ":v:0"});
    cmd.insert(cmd.end(), {"-f", "null", "-"});
    run_step(cmd, seconds_of(windows.front().end - windows.front().begin), hooks);
  }

  const std::string& src_;
  const KeyframeIndex& ix_;
  const SmartSource& source_;
  const SmartPlan& plan_;
  bool keep_audio_;
  const std::string& out_path_;
  const ScratchFolder& work_;
  const RunHooks& hooks_;
  SharedBar bar_;
};

}  // namespace

bool smart_render(const std::string& src, const SmartSource& source, std::span<const FrameSpan> kept,
                  bool keep_audio, const std::string& out_path, const RunHooks& hooks) {
  const auto frame_count = static_cast<std::int64_t>(source.index.frame_pts.size());
  const std::optional<SmartPlan> plan = plan_pieces(source.index.splits, frame_count, kept);
  if (!plan) return false;
  try {
    // Beside the output, for the pieces; removed with everything in it.
    const ScratchFolder work(utf8_path(native_path(out_path).parent_path()), ".vidprune-smart-");
    Renderer(src, source, *plan, keep_audio, out_path, work, hooks).run();
    return true;
  } catch (const SpawnError&) {
    remove_quietly(out_path);
    throw;
  } catch (const std::exception&) {
    remove_quietly(out_path);
    if (hooks.cancel_event && hooks.cancel_event->cancelled()) throw;
    return false;
  }
}

}  // namespace vidprune
