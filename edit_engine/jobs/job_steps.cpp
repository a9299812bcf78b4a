#include "edit_engine/jobs/job_steps.h"

#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string_view>

#include "edit_engine/jobs/filter_script.h"
#include "edit_engine/output/output_paths.h"
#include "edit_engine/smart/parallel_runs.h"

namespace vidprune {
namespace {

// A container that holds one picture, not a video: ffmpeg's single-image
// readers are named "<codec>_pipe", its image-sequence reader "image2".
bool is_image_format(const std::string& format_names) {
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = std::min(format_names.find(',', begin), format_names.size());
    const std::string_view name = std::string_view(format_names).substr(begin, end - begin);
    if (name == "image2" || (name.size() > 5 && name.ends_with("_pipe"))) return true;
    if (end == format_names.size()) return false;
    begin = end + 1;
  }
}

}  // namespace

bool require_video_stream(const std::string& path, const CancelToken* cancel) {
  const nlohmann::json facts =
      ffprobe_json(path, "format=format_name:stream=codec_type:stream_disposition=attached_pic", cancel);
  bool moving_picture = false, sound = false;
  for (const nlohmann::json& s : facts.value("streams", nlohmann::json::array())) {
    const std::string type = s.value("codec_type", "");
    if (type == "video" && s.value("disposition", nlohmann::json::object()).value("attached_pic", 0) == 0)
      moving_picture = true;
    sound = sound || type == "audio";
  }
  if (!moving_picture) throw std::runtime_error(NO_VIDEO_STREAM);
  const std::string format = facts.value("format", nlohmann::json::object()).value("format_name", "");
  if (is_image_format(format)) throw std::runtime_error(STILL_IMAGE);
  return sound;
}

SourceFacts probe_source(const std::string& path, const RunHooks& hooks) {
  const CancelToken* cancel = hooks.cancel_event;
  SourceFacts facts;
  const std::array<std::function<void()>, 4> probes = {
      [&] { facts.has_audio = require_video_stream(path, cancel); },
      [&] { facts.duration = get_duration(path, cancel); },
      [&] { facts.fps = get_avg_fps(path, cancel); },
      [&] { facts.encoder = choose_encoder(get_vcodec(path, cancel)); },
  };
  // Side by side, as each is mostly the start-up of ffprobe; the first
  // failure in this order counts, so a file without a moving picture is
  // refused as such whatever the other probes make of it.
  std::array<std::exception_ptr, probes.size()> failures;
  std::vector<ParallelStep> steps;
  for (std::size_t i = 0; i < probes.size(); ++i) {
    steps.push_back([&, i](const CancelToken&) {
      try {
        probes[i]();
      } catch (...) {
        failures[i] = std::current_exception();
      }
    });
  }
  run_in_parallel(steps, nullptr, steps.size());
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
  return facts;
}

void append_audio_encoder(std::vector<std::string>& cmd, const std::string& out_path) {
  const bool webm = ext_of(out_path) == ".webm";
  cmd.insert(cmd.end(), {"-c:a", webm ? "libopus" : "aac", "-b:a", "192k"});
}

void run_job_command(const std::vector<std::string>& cmd, double total_duration,
                     const RunHooks& hooks) {
  const FilterScript script(cmd);
  const FfmpegRunResult run = run_ffmpeg_with_progress(script.command(), total_duration, hooks);
  if (run.exit_code != 0) throw std::runtime_error(summarize_ffmpeg_error(run.log));
}

}  // namespace vidprune
