#include "desktop_app/app/video_loader.h"

#include <exception>
#include <stdexcept>
#include <system_error>

#include "edit_engine/jobs/source_facts.h"
#include "media_tools/ffmpeg/probe.h"
#include "timeline_media/keyframe_marks.h"

namespace vidprune {

VideoLoader::VideoLoader(Loaded loaded, Failed failed) : loaded_(std::move(loaded)), failed_(std::move(failed)) {}

void VideoLoader::load(const std::string& path) {
  // `this` is used by the reports alone, which run while the loader lives.
  const auto body = [this, path](const OwnedWorker::Task& task) {
    try {
      const ProbedVideo probed = probe_video(path, &task.cancel());
      const MediaFacts& media = probed.media;
      // Read as the jobs read it: a file they would refuse is refused now.
      if (!media.has_moving_picture()) throw std::runtime_error(NO_VIDEO_STREAM);
      if (media.is_still_image()) throw std::runtime_error(STILL_IMAGE);
      VideoFacts facts;
      facts.duration = probed.duration;
      facts.fps = media.avg_fps();
      facts.size = {media.width(), media.height()};
      facts.frames = frame_timeline_of(probed);
      if (probed.packets) facts.keyframes = keyframe_frames(*probed.packets, facts.frames);
      for (const StreamFacts& s : media.streams()) facts.sound_tracks += s.type == "audio";
      facts.incomplete = probed.incomplete;
      task.finish([this, path, facts] { loaded_(path, facts); });
    } catch (const std::exception& e) {
      task.finish([this, path, message = std::string(e.what())] { failed_(path, message); });
    }
  };
  try {
    probe_.start(body);  // ends the probe under way
  } catch (const std::system_error& e) {
    failed_(path, e.what());
  }
}

}  // namespace vidprune
