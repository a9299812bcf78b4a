#include "edit_engine/detect/detect_run.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "edit_engine/detect/decode_log.h"
#include "edit_engine/jobs/source_facts.h"
#include "media_tools/ffmpeg/tool_path.h"
#include "media_tools/text/text.h"

namespace vidprune {
namespace {

void report(const ProgressFn& on_progress, double fraction) {
  if (!on_progress) return;
  try {
    on_progress(std::clamp(fraction, 0.0, 1.0));
  } catch (...) {  // progress never breaks a run
  }
}

// Video-range luma (16..235) widened to the full range the thresholds are
// given in, as a conversion of the picture to grey widens it.
void widen_to_full_range(std::string& grey) {
  static const std::array<char, 256> widened = [] {
    std::array<char, 256> table{};
    for (int v = 0; v < 256; ++v)
      table[v] = static_cast<char>(std::clamp(static_cast<int>(std::lround((v - 16) * 255.0 / 219.0)), 0, 255));
    return table;
  }();
  for (char& c : grey) c = widened[static_cast<std::uint8_t>(c)];
}

// The end of the last frame: where the file ends (the log gives that to a
// hundredth of a second), and never before the last frame has lasted as long
// as the one before it.
double end_of_video(const std::vector<FrameMeasure>& frames, double duration) {
  if (frames.empty()) return duration;
  const double last = frames.back().pts;
  const double step = frames.size() > 1 ? last - frames[frames.size() - 2].pts : 0.0;
  return std::max(duration, last + std::max(step, 0.0));
}

// What one decode told.
struct Decode {
  int status = 0;
  bool stopped = false;
  DecodeLog facts;
  std::vector<FrameMeasure> frames;
  std::vector<std::string> log;  // everything but showinfo's lines
};

Decode run_decode(const std::vector<std::string>& command, const RunHooks& hooks) {
  const auto process = _popen_hidden(command);
  const StoppableChild child(hooks.cancel_event, process);

  Decode decode;
  std::optional<FrameMeasurer> measurer;
  std::size_t frame_bytes = 0;
  double reported = 0.0;
  bool pictures_ended = false;
  // ffmpeg logs a frame (its last line is its colour line) before it
  // writes its picture, so reading the log up to the end of a frame and
  // then exactly one picture never waits on a pipe that the other side
  // cannot fill. The log is read to its end, where a failed decode says why.
  while (const auto line = process->read_line(StdStream::Err)) {
    const auto frame = decode.facts.read(*line);
    if (!frame) {
      if (!DecodeLog::is_frame_info(*line)) decode.log.push_back(*line);
      continue;
    }
    if (pictures_ended) continue;
    if (!measurer) {  // every picture on the pipe is measured at the first one's size
      const MeasureSize size = measure_size(frame->width, frame->height);
      measurer.emplace(size.width, size.height);
      frame_bytes = static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height);
    }
    std::string bytes = process->read_bytes(StdStream::Out, frame_bytes);
    if (bytes.size() != frame_bytes) {
      pictures_ended = true;
      continue;
    }
    if (!frame->full_range) widen_to_full_range(bytes);
    const auto* grey = reinterpret_cast<const std::uint8_t*>(bytes.data());
    decode.frames.push_back(measurer->measure(frame->pts, {grey, frame_bytes}));
    // Every half per cent: a fast decode of a long video must not flood the window with updates.
    const double duration = decode.facts.duration();
    if (duration > 0 && frame->pts / duration >= reported + 0.005) {
      reported = frame->pts / duration;
      report(hooks.on_progress, reported);
    }
  }
  decode.status = process->wait();
  decode.stopped = child.stopped();
  return decode;
}

// An ffmpeg for another processor refuses the x86 hint before it opens anything.
bool hint_refused(const Decode& decode) {
  return decode.status != 0 && !decode.stopped &&
         std::any_of(decode.log.begin(), decode.log.end(),
                     [](const std::string& line) { return line.find("for option 'cpuflags'") != std::string::npos; });
}

}  // namespace

MeasureSize measure_size(int width, int height) {
  if (width <= 0 || height <= 0) return {MEASURE_WIDTH, MEASURE_WIDTH * 9 / 16};
  const int w = std::min(width, MEASURE_WIDTH);
  const int h = std::max(2, static_cast<int>((static_cast<std::int64_t>(height) * w + width) / (2LL * width)) * 2);
  return {w, h};
}

std::vector<std::string> detect_command(const DetectRequest& request, bool x86_hint) {
  // Only the luma plane is scaled, as it is (no range conversion, which
  // would double the scaler's work): scaled to grey, a planar YUV picture's
  // chroma is never read. showinfo, before it, gives each frame's time, size
  // and range; the program widens video-range luma itself. Area averaging
  // evens out sensor and encoding noise before frames are compared.
  // Pictures other than 8-bit planar YUV (RGB, grey, more bits,
  // semi-planar) are converted to it first, whose luma is then the grey
  // picture as it is.
  const std::string width = std::to_string(MEASURE_WIDTH);
  // measure_size, in ffmpeg's words.
  const std::string size = "w='min(" + width + ",iw)':h='max(2,2*floor((ih*ow+iw)/(2*iw)))'";
  const std::string vf = "format=yuv420p|yuvj420p|yuv422p|yuvj422p|yuv444p|yuvj444p,showinfo=checksum=0"
                         ",scale=" + size + ":flags=area:in_range=pc:out_range=pc";
  // The filters run on one thread (-filter_threads 1): the scaler's slices,
  // a few rows each of a small picture, cost more to hand out than to
  // scale. A picture that does not say its range is video range
  // (-color_range tv), as for any scaler. The picture keeps its first
  // measuring size even where the stream changes its own (-reinit_filter
  // 0). Non-reference frames are not deblocked (-skip_loop_filter noref): no
  // other frame is predicted from them, and what that changes in a picture
  // vanishes in the averaging. 0:V is a video stream that is no cover art.
  std::vector<std::string> cmd = {"ffmpeg", "-hide_banner", "-nostdin", "-nostats", "-loglevel", "info",
                                  "-filter_threads", "1"};
  // The scaler's AVX2 code loads its pixels with gathers, which are slow on
  // many processors; told so, it takes its SSSE3 code, which gives the same
  // picture in well under half the time on the AMD processor measured
  // (docs/PERFORMANCE.md). Only an x86 build of ffmpeg knows the flag.
  if (x86_hint) cmd.insert(cmd.end(), {"-cpuflags", "+slowgather"});
  cmd.insert(cmd.end(), {"-color_range", "tv", "-reinit_filter", "0", "-skip_loop_filter", "noref",
                         "-i", tool_file_arg(request.path), "-map", "0:V:0", "-vf", vf,
                         "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "gray", "pipe:1"});
  if (request.kinds.count(FindingKind::Silence)) {
    // The sound where there is any ("?"); the picture's packets, copied,
    // keep that output from being empty where there is none.
    const DetectSettings& s = request.settings;
    cmd.insert(cmd.end(), {"-map", "0:V:0", "-c:v", "copy", "-map", "0:a:0?", "-af",
                           "silencedetect=noise=" + format_fixed(s.silence_max_db, 1) +
                               "dB:duration=" + format_fixed(s.silence_min_seconds, 3),
                           "-f", "null", "-"});
  }
  return cmd;
}

std::vector<Finding> detect_in_video(const DetectRequest& request, const RunHooks& hooks) {
  Decode decode = run_decode(detect_command(request), hooks);
  if (hint_refused(decode)) decode = run_decode(detect_command(request, false), hooks);

  if (decode.stopped) throw std::runtime_error("用户已停止处理。");
  if (decode.facts.no_moving_picture()) throw std::runtime_error(NO_VIDEO_STREAM);
  if (decode.facts.input_is_image()) throw std::runtime_error(STILL_IMAGE);
  if (decode.status != 0) {
    std::string log_text;
    for (const std::string& l : decode.log) log_text += l;
    throw std::runtime_error(summarize_ffmpeg_error(log_text));
  }
  report(hooks.on_progress, 1.0);

  const double video_end = end_of_video(decode.frames, decode.facts.duration());
  const std::vector<TimeRange> silences = request.kinds.count(FindingKind::Silence)
                                              ? silences_in_log(decode.log, video_end)
                                              : std::vector<TimeRange>{};
  return detect_findings(decode.frames, silences, video_end, request.settings, request.kinds);
}

}  // namespace vidprune
