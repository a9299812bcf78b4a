#include "edit_engine/detect/detect_run.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "edit_engine/jobs/source_facts.h"
#include "media_tools/ffmpeg/tool_path.h"
#include "media_tools/text/text.h"

namespace vidprune {
namespace {

std::optional<std::int64_t> integer_after(std::string_view line, std::string_view key) {
  const std::size_t at = line.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(at + key.size());
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), v);
  if (ec != std::errc()) return std::nullopt;
  return v;
}

void report(const ProgressFn& on_progress, double fraction) {
  if (!on_progress) return;
  try {
    on_progress(std::clamp(fraction, 0.0, 1.0));
  } catch (...) {  // progress never breaks a run
  }
}

}  // namespace

MeasureSize measure_size(int width, int height) {
  if (width <= 0 || height <= 0) return {MEASURE_WIDTH, MEASURE_WIDTH * 9 / 16};
  const int w = std::min(width, MEASURE_WIDTH);
  const int h = std::max(2, static_cast<int>((static_cast<std::int64_t>(height) * w + width) / (2LL * width)) * 2);
  return {w, h};
}

std::vector<std::string> detect_command(const DetectRequest& request, MeasureSize size, bool with_silence) {
  // Area averaging evens out sensor and encoding noise before frames are compared.
  const std::string vf = "scale=" + std::to_string(size.width) + ":" + std::to_string(size.height) +
                         ":flags=area,format=gray,showinfo";
  std::vector<std::string> cmd = {"ffmpeg", "-hide_banner", "-nostdin", "-nostats", "-loglevel", "info",
                                  "-i", tool_file_arg(request.path), "-map", "0:v:0", "-vf", vf,
                                  "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "gray", "pipe:1"};
  if (with_silence) {
    const DetectSettings& s = request.settings;
    cmd.insert(cmd.end(), {"-map", "0:a:0", "-af",
                           "silencedetect=noise=" + format_fixed(s.silence_max_db, 1) +
                               "dB:duration=" + format_fixed(s.silence_min_seconds, 3),
                           "-f", "null", "-"});
  }
  return cmd;
}

std::optional<double> ShowinfoReader::frame_pts(std::string_view line) {
  if (line.find("Parsed_showinfo") == std::string_view::npos) return std::nullopt;
  if (line.find("config in time_base:") != std::string_view::npos) {
    const auto num = integer_after(line, "time_base:");
    const auto slash = line.find('/', line.find("time_base:"));
    const auto den = slash == std::string_view::npos ? std::nullopt : integer_after(line.substr(slash), "/");
    if (num && den && *num > 0 && *den > 0) tb_num = *num, tb_den = *den;
    return std::nullopt;
  }
  if (line.find(" n:") == std::string_view::npos || tb_den == 0) return std::nullopt;
  const auto pts = integer_after(line, " pts:");
  if (!pts) return std::nullopt;
  return static_cast<double>(*pts) * static_cast<double>(tb_num) / static_cast<double>(tb_den);
}

std::vector<Finding> detect_in_video(const DetectRequest& request, const RunHooks& hooks) {
  const SourceFacts facts = probe_source(request.path, hooks.cancel_event);
  const MeasureSize size = measure_size(facts.width, facts.height);
  const bool with_silence = facts.has_audio() && request.kinds.count(FindingKind::Silence) > 0;

  const auto process = _popen_hidden(detect_command(request, size, with_silence));
  const StoppableChild child(hooks.cancel_event, process);

  const std::size_t frame_bytes = static_cast<std::size_t>(size.width) * size.height;
  FrameMeasurer measurer(size.width, size.height);
  ShowinfoReader showinfo;
  std::vector<FrameMeasure> frames;
  std::vector<std::string> log;  // everything but showinfo's lines
  double reported = 0.0;
  bool pictures_ended = false;
  // ffmpeg logs a frame before it writes its picture, so reading the log up
  // to a frame line and then exactly one picture never waits on a pipe that
  // the other side cannot fill. The log is read to its end, where a failed
  // decode says why.
  while (const auto line = process->read_line(StdStream::Err)) {
    const auto pts = showinfo.frame_pts(*line);
    if (!pts) {
      if (line->find("Parsed_showinfo") == std::string::npos) log.push_back(*line);
      continue;
    }
    if (pictures_ended) continue;
    const std::string bytes = process->read_bytes(StdStream::Out, frame_bytes);
    if (bytes.size() != frame_bytes) {
      pictures_ended = true;
      continue;
    }
    const auto* grey = reinterpret_cast<const std::uint8_t*>(bytes.data());
    frames.push_back(measurer.measure(*pts, {grey, frame_bytes}));
    // Every half per cent: a fast decode of a long video must not flood the window with updates.
    if (facts.duration > 0 && *pts / facts.duration >= reported + 0.005) {
      reported = *pts / facts.duration;
      report(hooks.on_progress, reported);
    }
  }
  const int status = process->wait();

  std::string log_text;
  for (const std::string& l : log) log_text += l;
  if (child.stopped()) throw std::runtime_error("用户已停止处理。");
  if (status != 0) throw std::runtime_error(summarize_ffmpeg_error(log_text));
  report(hooks.on_progress, 1.0);

  const double video_end = std::max(facts.duration, frames.empty() ? 0.0 : frames.back().pts);
  const std::vector<TimeRange> silences = with_silence ? silences_in_log(log, video_end) : std::vector<TimeRange>{};
  return detect_findings(frames, silences, video_end, request.settings, request.kinds);
}

}  // namespace vidprune
