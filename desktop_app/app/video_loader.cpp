#include "desktop_app/app/video_loader.h"

#include <exception>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "edit_engine/jobs/source_facts.h"
#include "media_tools/ffmpeg/probe.h"
#include "media_tools/process/cancel_token.h"

namespace vidprune {

struct VideoLoader::Probe {
  CancelToken stop;
};

VideoLoader::VideoLoader(Loaded loaded, Failed failed) : loaded_(std::move(loaded)), failed_(std::move(failed)) {}

VideoLoader::~VideoLoader() { end_probe(); }

void VideoLoader::end_probe() {
  if (!probe_) return;
  probe_->stop.cancel();
  probe_.reset();
}

void VideoLoader::load(const std::string& path) {
  end_probe();
  auto probe = std::make_shared<Probe>();
  // The posted outcome counts only while its probe is still the latest.
  const auto report = [post = poster_.channel(), self = this, probe](std::function<void(VideoLoader&)> outcome) {
    post([self, probe, outcome = std::move(outcome)] {
      if (self->probe_ != probe) return;
      self->probe_.reset();
      outcome(*self);
    });
  };
  const auto body = [path, probe, report] {
    try {
      const ProbedVideo probed = probe_video(path, &probe->stop);
      const MediaFacts& media = probed.media;
      // Read as the jobs read it: a file they would refuse is refused now.
      if (!media.has_moving_picture()) throw std::runtime_error(NO_VIDEO_STREAM);
      if (media.is_still_image()) throw std::runtime_error(STILL_IMAGE);
      const VideoFacts facts{probed.duration, media.avg_fps(), {media.width(), media.height()},
                             frame_timeline_of(probed)};
      report([path, facts](VideoLoader& l) { l.loaded_(path, facts); });
    } catch (const std::exception& e) {
      report([path, message = std::string(e.what())](VideoLoader& l) { l.failed_(path, message); });
    }
  };
  probe_ = probe;
  try {
    std::thread(body).detach();
  } catch (const std::system_error& e) {
    probe_.reset();
    failed_(path, e.what());
  }
}

}  // namespace vidprune
