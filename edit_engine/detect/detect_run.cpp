#include "edit_engine/detect/detect_run.h"

#include <algorithm>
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

// The end of the last frame: where the file ends (the log gives that to a
// hundredth of a second), and never before the last frame has lasted as long
// as the one before it.
double end_of_video(const std::vector<FrameMeasure>& frames, double duration) {
  if (frames.empty()) return duration;
  const double last = frames.back().pts;
  const double step = frames.size() > 1 ? last - frames[frames.size() - 2].pts : 0.0;
  return std::max(duration, last + std::max(step, 0.0));
}

}  // namespace

std::vector<std::string> detect_command(const DetectRequest& request) {
  // The measuring size is ffmpeg's to compute from the picture it decodes.
  // Area averaging evens out sensor and encoding noise before frames are
  // compared. The picture keeps that size even where the stream changes
  // its own (-reinit_filter 0), so every frame on the pipe is as large as
  // the first.
  const std::string width = std::to_string(MEASURE_WIDTH);
  const std::string vf = "scale=w='min(" + width + ",iw)':h='max(2,2*floor((ih*ow+iw)/(2*iw)))':flags=area"
                         ",format=gray,showinfo=checksum=0";
  // 0:V is a video stream that is no cover art.
  std::vector<std::string> cmd = {"ffmpeg", "-hide_banner", "-nostdin", "-nostats", "-loglevel", "info",
                                  "-reinit_filter", "0", "-i", tool_file_arg(request.path),
                                  "-map", "0:V:0", "-vf", vf, "-fps_mode", "passthrough",
                                  "-f", "rawvideo", "-pix_fmt", "gray", "pipe:1"};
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
  const auto process = _popen_hidden(detect_command(request));
  const StoppableChild child(hooks.cancel_event, process);

  DecodeLog decode_log;
  std::optional<FrameMeasurer> measurer;
  std::size_t frame_bytes = 0;
  std::vector<FrameMeasure> frames;
  std::vector<std::string> log;  // everything but showinfo's lines
  double reported = 0.0;
  bool pictures_ended = false;
  // ffmpeg logs a frame before it writes its picture, so reading the log up
  // to a frame line and then exactly one picture never waits on a pipe that
  // the other side cannot fill. The log is read to its end, where a failed
  // decode says why.
  while (const auto line = process->read_line(StdStream::Err)) {
    const auto frame = decode_log.read(*line);
    if (!frame) {
      if (!DecodeLog::is_frame_info(*line)) log.push_back(*line);
      continue;
    }
    if (pictures_ended) continue;
    if (!measurer) {
      measurer.emplace(frame->width, frame->height);
      frame_bytes = static_cast<std::size_t>(frame->width) * static_cast<std::size_t>(frame->height);
    }
    const std::string bytes = process->read_bytes(StdStream::Out, frame_bytes);
    if (bytes.size() != frame_bytes) {
      pictures_ended = true;
      continue;
    }
    const auto* grey = reinterpret_cast<const std::uint8_t*>(bytes.data());
    frames.push_back(measurer->measure(frame->pts, {grey, frame_bytes}));
    // Every half per cent: a fast decode of a long video must not flood the window with updates.
    const double duration = decode_log.duration();
    if (duration > 0 && frame->pts / duration >= reported + 0.005) {
      reported = frame->pts / duration;
      report(hooks.on_progress, reported);
    }
  }
  const int status = process->wait();

  if (child.stopped()) throw std::runtime_error("用户已停止处理。");
  if (decode_log.no_moving_picture()) throw std::runtime_error(NO_VIDEO_STREAM);
  if (decode_log.input_is_image()) throw std::runtime_error(STILL_IMAGE);
  if (status != 0) {
    std::string log_text;
    for (const std::string& l : log) log_text += l;
    throw std::runtime_error(summarize_ffmpeg_error(log_text));
  }
  report(hooks.on_progress, 1.0);

  const double video_end = end_of_video(frames, decode_log.duration());
  const std::vector<TimeRange> silences =
      request.kinds.count(FindingKind::Silence) ? silences_in_log(log, video_end) : std::vector<TimeRange>{};
  return detect_findings(frames, silences, video_end, request.settings, request.kinds);
}

}  // namespace vidprune
