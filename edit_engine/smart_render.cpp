/*
 * Builds the edited video from copied and newly encoded pieces, and reports false when that cannot
 * be done exactly. The source is examined, its kept frames are planned into pieces, and a Renderer
 * makes each piece in a work folder, cuts the sound, joins the parts and checks the result.
 * Failures travel as exceptions to smart_render, which removes the output and passes on only a
 * stop or a tool that cannot be started. Times come from frame numbers through one rounding
 * function, so that picture and sound are cut at the same instants.
 */
#include "edit_engine/smart_render.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "edit_engine/smart_plan.h"
#include "edit_engine/x264_settings.h"
#include "media_tools/probe.h"
#include "media_tools/process.h"
#include "media_tools/text.h"

namespace vidprune {
namespace {

namespace fs = std::filesystem;

// A run or a check that failed: the full re-encode takes over.
struct SmartFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What the source must be for its pieces to join exactly.
struct SmartSource {
  KeyframeIndex index;
  std::string x264_params;
};

// ffprobe names this family with a list such as "mov,mp4,m4a,3gp,3g2,mj2", so the name is searched
// for, not compared.
bool in_mp4_family(const std::string& format_name) { return format_name.find("mp4") != std::string::npos; }

std::optional<SmartSource> examine(const std::string& src, bool keep_audio) {
  SmartSource s{read_keyframe_index(src), {}};
  const KeyframeIndex& ix = s.index;
  const bool container_ok = in_mp4_family(ix.container) || ix.container.find("matroska") != std::string::npos;
  // Later steps lean on these: encoded pieces are made as yuv420p, make_piece compares their
  // parameter sets with extradata_hash, and timescale() passes on tb_den alone, which is right
  // only when tb_num is 1.
  const bool stream_ok = ix.codec == "h264" && ix.pix_fmt == "yuv420p" &&
                         (ix.field_order.empty() || ix.field_order == "progressive") &&
                         !ix.extradata_hash.empty() && ix.tb_num == 1;
  if (!container_ok || !stream_ok || !has_constant_rate(ix)) return std::nullopt;
  // The full job needs an audio stream when the sound is kept; so does this.
  if (keep_audio) {
    const nlohmann::json streams = ffprobe_json(src, "stream=codec_type");
    const auto& list = streams.value("streams", nlohmann::json::array());
    if (std::none_of(list.begin(), list.end(), [](const auto& st) { return st.value("codec_type", "") == "audio"; }))
      return std::nullopt;
  }
  const std::optional<std::string> options = read_x264_options(src);
  if (!options) return std::nullopt;
  const std::optional<std::string> params = x264_params_for(*options);
  if (!params) return std::nullopt;
  s.x264_params = *params;
  return s;
}

// Frame i's instant in microseconds, rounded.
std::int64_t frame_us(const KeyframeIndex& ix, std::int64_t i) {
  // The product is formed in long double, so it cannot overflow an integer. Frame 100 at
  // 30000/1001 gives 3336667.
  return static_cast<std::int64_t>(std::llround(static_cast<long double>(i) * ix.rate_den * 1'000'000 / ix.rate_num));
}

std::string seconds_text(std::int64_t us) {
  // Six decimals hold a microsecond count exactly: 3336667 becomes "3.336667".
  return format_fixed(static_cast<double>(us) / 1e6, 6);
}

std::string pts_seconds(const KeyframeIndex& ix, std::int64_t pts) {
  return format_fixed(static_cast<double>(pts) * ix.tb_num / ix.tb_den, 6);
}

// The bar across all runs: each run fills its share, in the order run.
class SharedBar {
 public:
  // The small floor avoids a division by zero when there is nothing to weigh. The outer hooks are
  // held by reference and must outlive the bar.
  SharedBar(const RunHooks& outer, double total) : outer_(outer), total_(std::max(total, 1e-9)) {}

  // Call this once per run, in the order of the runs, because each call moves done_ on. With a
  // total of 10, weights 4 and 6 give the shares 0 to 0.4 and 0.4 to 1. The other hooks, such as
  // the cancel flag, are copied unchanged.
  RunHooks next(double weight) {
    RunHooks hooks = outer_;
    // Both ends from the running sum, so that one run ends exactly where
    // the next begins.
    const double from = done_ / total_;
    done_ += weight;
    const double to = std::min(done_ / total_, 1.0);
    if (outer_.on_progress)
      hooks.on_progress = [on = outer_.on_progress, from, to](double p) { on(p >= 1.0 ? to : from + p * (to - from)); };
    return hooks;
  }

 private:
  const RunHooks& outer_;
  double total_;
  double done_ = 0.0;
};

// Runs one ffmpeg step: a stop ends the whole render, any other failure
// hands over to the full re-encode.
void run_step(const std::vector<std::string>& cmd, double seconds, const RunHooks& hooks) {
  const FfmpegRunResult r = run_ffmpeg_with_progress(cmd, seconds, hooks);
  if (r.exit_code == 0) return;
  const std::string summary = summarize_ffmpeg_error(r.log);
  // A stopped run also ends with a non-zero code, so the flag tells a stop from a failure.
  if (hooks.cancel_event && hooks.cancel_event->load()) throw std::runtime_error(summary);
  throw SmartFailure(summary);
}

// The frames a piece file holds and the checksum of its parameter sets.
std::pair<std::int64_t, std::string> piece_facts(const std::string& path) {
  // Counting packets reads the file without decoding it.
  const CmdResult r = run_cmd({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets",
                               "-show_data_hash", "CRC32", "-show_entries", "stream=nb_read_packets,extradata_hash",
                               "-of", "json", path});
  if (r.exit_code != 0) throw SmartFailure(utf8_drop_invalid(r.err));
  try {
    const nlohmann::json stream = nlohmann::json::parse(r.out).at("streams").at(0);
    // ffprobe writes this count as a JSON string, hence the conversion. A missing hash becomes
    // empty and cannot match the source's, which examine() requires to be present.
    return {std::stoll(stream.at("nb_read_packets").get<std::string>()), stream.value("extradata_hash", "")};
  } catch (const std::exception&) {
    throw SmartFailure("ffprobe 的输出不是有效的 JSON");
  }
}

// The select filter that keeps the spans of a piece, by timestamp.
std::string select_filter(const KeyframeIndex& ix, const Piece& piece) {
  std::string terms;
  for (const FrameSpan& s : piece.kept) {
    if (!terms.empty()) terms += '+';
    // between() includes both ends while a span's end is exclusive, hence end - 1. At 512 ticks a
    // frame, the span 50-70 becomes between(pts\,25600\,35328). The commas are escaped because a
    // bare one would end the filter.
    terms += "between(pts\\," + std::to_string(ix.frame_pts[s.begin]) + "\\," +
             std::to_string(ix.frame_pts[s.end - 1]) + ")";
  }
  // Adding the terms works as "or". setpts then numbers the surviving frames anew at the constant
  // rate, which closes the gaps between spans.
  return "select='" + terms + "',setpts=N*" + std::to_string(ix.rate_den) + "/(" + std::to_string(ix.rate_num) +
         "*TB)";
}

// Runs the plan once for one output. Apart from the work path and the audio flag, the arguments
// are held by reference and must outlive the object.
class Renderer {
 public:
  Renderer(const std::string& src, const SmartSource& source, const SmartPlan& plan, bool keep_audio,
           const std::string& out_path, const fs::path& work, const RunHooks& hooks)
      : src_(src), ix_(source.index), source_(source), plan_(plan), keep_audio_(keep_audio),
        out_path_(out_path), work_(work), bar_(hooks, total_weight()) {}

  // A piece's file name is its place in the plan, and join() uses the same index to find its
  // length. The sound must be ready before the join, and the check needs the joined file.
  void run() {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < plan_.pieces.size(); ++i) {
      names.push_back(std::to_string(i) + ".mp4");
      make_piece(plan_.pieces[i], (work_ / names.back()).string());
    }
    if (keep_audio_) make_audio();
    join(names);
    verify();
  }

 private:
  // Rough costs in encoded frames, for the shares of the bar.
  static constexpr double COPY_COST = 0.01, AUDIO_COST = 0.03, JOIN_COST = 0.01, CHECK_COST = 0.1;
  static constexpr std::int64_t JOIN_CHECK_FRAMES = 10;  // decoded past each join

  // Must add up the same weights that the steps pass to bar_.next(), or the bar would end early or
  // late. For copies 0-50 and 100-150 around an encoded 50-100 with 40 frames kept, without sound:
  // 50 encoding, 1.4 joining, 1 copying and 5 checking make 57.4.
  double total_weight() const {
    double w = plan_.decoded_frames + plan_.frames * (JOIN_COST + (keep_audio_ ? AUDIO_COST : 0.0));
    for (const Piece& p : plan_.pieces) w += p.copy ? p.kept_frames() * COPY_COST : 0.0;
    return w + check_frames() * CHECK_COST;
  }

  double seconds_of(std::int64_t frames) const { return static_cast<double>(frame_us(ix_, frames)) / 1e6; }

  // The pieces take the source's own tick, so that copied and encoded timestamps share one scale.
  std::string timescale() const { return std::to_string(ix_.tb_den); }

  void make_piece(const Piece& piece, const std::string& path) {
    const std::string start = pts_seconds(ix_, ix_.frame_pts[piece.first]);
    const std::string count = std::to_string(piece.kept_frames());
    std::vector<std::string> cmd;
    if (piece.copy) {
      // Copying would run on to the end of the source; the frame count is what ends it at the
      // piece's end.
      cmd = {"ffmpeg", "-y", "-ss", start, "-i", src_, "-map", "0:v:0", "-c", "copy", "-frames:v", count,
             "-video_track_timescale", timescale(), path};
      run_step(cmd, seconds_of(piece.kept_frames()), bar_.next(piece.kept_frames() * COPY_COST));
    } else {
      // Decoding starts at the piece's cut point; the original timestamps
      // pick the kept frames exactly.
      cmd = {"ffmpeg", "-y", "-noaccurate_seek", "-ss", start, "-copyts", "-i", src_, "-map", "0:v:0",
             "-vf", select_filter(ix_, piece), "-fps_mode", "passthrough", "-frames:v", count,
             "-c:v", "libx264", "-pix_fmt", "yuv420p", "-x264-params", source_.x264_params,
             "-video_track_timescale", timescale(), path};
      // The weight counts the frames decoded, kept or not, to match decoded_frames in
      // total_weight().
      run_step(cmd, seconds_of(piece.kept_frames()), bar_.next(static_cast<double>(piece.end - piece.first)));
    }
    const auto [frames, hash] = piece_facts(path);
    // A missing or extra frame would shift the picture of all later pieces against the sound.
    if (frames != piece.kept_frames()) throw SmartFailure("片段帧数不符");
    // The joined stream is copied under one set of parameter sets, so an encoded piece with
    // different ones could not be decoded correctly.
    if (!piece.copy && hash != ix_.extradata_hash) throw SmartFailure("重编码片段的参数集与源不同");
  }

  // The kept frames as one ascending list of spans.
  std::vector<FrameSpan> all_kept() const {
    std::vector<FrameSpan> spans;
    for (const Piece& p : plan_.pieces)
      for (const FrameSpan& s : p.kept) {
        // Piece borders also split spans that run on: 0-50 and 50-70 become 0-70 again, so the
        // sound is cut only where frames are really missing.
        if (!spans.empty() && spans.back().end == s.begin) spans.back().end = s.end;
        else spans.push_back(s);
      }
    return spans;
  }

  void make_audio() {
    std::string graph, labels;
    const std::vector<FrameSpan> spans = all_kept();
    for (std::size_t i = 0; i < spans.size(); ++i) {
      const std::string n = std::to_string(i);
      // At 25 frames a second, frames 80-150 become start=3.200000 and end=6.000000. asetpts sets
      // each part back to zero, as concat expects of its inputs.
      graph += "[0:a:0]atrim=start=" + seconds_text(frame_us(ix_, spans[i].begin)) +
               ":end=" + seconds_text(frame_us(ix_, spans[i].end)) + ",asetpts=PTS-STARTPTS[a" + n + "];";
      labels += "[a" + n + "]";
    }
    graph += labels + "concat=n=" + std::to_string(spans.size()) + ":v=0:a=1[aout]";
    const std::vector<std::string> cmd = {"ffmpeg", "-y", "-vn", "-i", src_, "-filter_complex", graph,
                                          "-map", "[aout]", "-c:a", "aac", "-b:a", "192k",
                                          (work_ / "audio.m4a").string()};
    run_step(cmd, seconds_of(plan_.frames), bar_.next(plan_.frames * AUDIO_COST));
  }

  // The concat demuxer's list with each piece's exact length, so that no
  // rounding accumulates over the joins.
  void join(const std::vector<std::string>& names) {
    const fs::path list = work_ / "pieces.ffconcat";
    {
      // The stream lives in its own block so that the list is closed, and its buffer written out,
      // before ffmpeg opens it.
      std::ofstream out(list, std::ios::binary);
      out << "ffconcat version 1.0\n";
      std::int64_t frames = 0;
      for (std::size_t i = 0; i < names.size(); ++i) {
        const std::int64_t before = frame_us(ix_, frames);
        frames += plan_.pieces[i].kept_frames();
        // Each length is the difference of two rounded running totals. Two pieces of 100 frames at
        // 30000/1001 get 3.336667 and 3.336666 seconds, which add up to the rounded instant of
        // frame 200. The bare names are looked up beside the list file.
        out << "file '" << names[i] << "'\nduration " << seconds_text(frame_us(ix_, frames) - before) << "\n";
      }
      if (!out) throw SmartFailure("无法写入片段列表");
    }
    std::vector<std::string> cmd = {"ffmpeg", "-y", "-f", "concat", "-i", list.string()};
    // The list is input 0 and the sound input 1; the maps below depend on that order.
    if (keep_audio_) cmd.insert(cmd.end(), {"-i", (work_ / "audio.m4a").string()});
    cmd.insert(cmd.end(), {"-map", "0:v:0"});
    if (keep_audio_) cmd.insert(cmd.end(), {"-map", "1:a:0"});
    cmd.insert(cmd.end(), {"-c", "copy"});
    const std::string ext = utf8_lower(fs::path(out_path_).extension().string());
    // The option belongs to the MP4 and MOV writer, so other containers such as Matroska go
    // without it.
    if (ext == ".mp4" || ext == ".mov" || ext == ".m4v") cmd.insert(cmd.end(), {"-video_track_timescale", timescale()});
    cmd.push_back(out_path_);
    run_step(cmd, seconds_of(plan_.frames), bar_.next(plan_.frames * JOIN_COST));
  }

  // Windows of the result to decode: each encoded piece and the first
  // frames after it, and the first frames of a copy that follows a gap.
  std::vector<FrameSpan> check_windows() const {
    std::vector<FrameSpan> windows;
    // Counts frames of the result, not of the source, so it moves on by kept frames only.
    std::int64_t at = 0;
    for (std::size_t i = 0; i < plan_.pieces.size(); ++i) {
      const Piece& p = plan_.pieces[i];
      const std::int64_t n = p.kept_frames();
      const bool after_gap = i > 0 && plan_.pieces[i - 1].end != p.first;
      // The extra frames reach into the next piece, which covers a copy that follows directly. In
      // the example at total_weight(), the one window is 50-100 of the result: 40 encoded frames
      // and 10 after them.
      if (!p.copy) windows.push_back({at, std::min(at + n + JOIN_CHECK_FRAMES, plan_.frames)});
      else if (after_gap) windows.push_back({at, std::min(at + JOIN_CHECK_FRAMES, plan_.frames)});
      at += n;
    }
    return windows;
  }

  // Windows can overlap when a copy follows both an encoded piece and a gap. Shared frames count
  // twice, as they are decoded twice.
  std::int64_t check_frames() const {
    std::int64_t n = 0;
    for (const FrameSpan& w : check_windows()) n += w.end - w.begin;
    return n;
  }

  void verify() {
    // The count and the timestamps are checked over the whole result, while decoding, the costly
    // part, is limited to the windows.
    const KeyframeIndex out = read_keyframe_index(out_path_);
    if (static_cast<std::int64_t>(out.frame_pts.size()) != plan_.frames) throw SmartFailure("结果帧数不符");
    if (!has_constant_rate(out)) throw SmartFailure("结果的时间戳不均匀");

    const std::vector<FrameSpan> windows = check_windows();
    if (windows.empty()) return;
    // With -xerror a decoding error ends the run with a failure code instead of only a line in the
    // log.
    std::vector<std::string> cmd = {"ffmpeg", "-xerror"};
    for (const FrameSpan& w : windows) {
      cmd.insert(cmd.end(), {"-ss", seconds_text(frame_us(ix_, w.begin)), "-t",
                             seconds_text(frame_us(ix_, w.end) - frame_us(ix_, w.begin)), "-i", out_path_});
    }
    // Each window is an input of its own. Without explicit maps ffmpeg would choose a single video
    // stream and leave the other windows undecoded.
    for (std::size_t i = 0; i < windows.size(); ++i) cmd.insert(cmd.end(), {"-map", std::to_string(i) + ":v:0"});
    cmd.insert(cmd.end(), {"-f", "null", "-"});
    const RunHooks hooks = bar_.next(check_frames() * CHECK_COST);
    const FfmpegRunResult r = run_ffmpeg_with_progress(cmd, seconds_of(windows.front().end - windows.front().begin), hooks);
    if (r.exit_code != 0) {
      if (hooks.cancel_event && hooks.cancel_event->load()) throw std::runtime_error(summarize_ffmpeg_error(r.log));
      throw SmartFailure(summarize_ffmpeg_error(r.log));
    }
  }

  const std::string& src_;
  const KeyframeIndex& ix_;
  const SmartSource& source_;
  const SmartPlan& plan_;
  bool keep_audio_;
  const std::string& out_path_;
  fs::path work_;
  // Declared last because members are set up in this order, and total_weight(), called to set this
  // one up, reads plan_ and keep_audio_.
  SharedBar bar_;
};

// A folder beside the output for the pieces, removed with everything in it.
class WorkFolder {
 public:
  explicit WorkFolder(const std::string& out_path) {
    std::random_device random;
    // The random number keeps apart the folders of runs that write into the same directory.
    path_ = fs::path(out_path).parent_path() / (".vidprune-smart-" + std::to_string(random()));
    fs::create_directories(path_);
  }
  ~WorkFolder() {
    // A destructor must not throw, so a failed removal is passed over.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void remove_quietly(const std::string& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

}  // namespace

bool smart_render(const std::string& src, const KeptFrames& kept_frames, bool keep_audio,
                  const std::string& out_path, const RunHooks& hooks) {
  const auto stopped = [&] { return hooks.cancel_event && hooks.cancel_event->load(); };
  try {
    const std::optional<SmartSource> source = examine(src, keep_audio);
    if (!source) return false;
    const std::vector<FrameSpan> kept = kept_frames(source->index);
    const auto frame_count = static_cast<std::int64_t>(source->index.frame_pts.size());
    const std::optional<SmartPlan> plan = plan_pieces(source->index.cut_points, frame_count, kept);
    if (!plan) return false;

    // Declared outside the Renderer's lifetime, so the folder outlasts the run. An exception
    // removes it before the handlers below start.
    WorkFolder work(out_path);
    Renderer(src, *source, *plan, keep_audio, out_path, work.path(), hooks).run();
    return true;
  } catch (const SpawnError&) {
    remove_quietly(out_path);
    throw;
  } catch (const std::exception&) {
    remove_quietly(out_path);
    // After a stop the error goes on to the caller; returning false would start the full
    // re-encode.
    if (stopped()) throw;
    return false;
  }
}

}  // namespace vidprune
