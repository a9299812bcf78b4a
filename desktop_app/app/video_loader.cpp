#include "desktop_app/app/video_loader.h"

#include <exception>
#include <system_error>
#include <thread>

#include "edit_engine/jobs/source_facts.h"
#include "media_tools/ffmpeg/probe.h"
#include "media_tools/process/cancel_token.h"
#include "timeline_media/keyframe_marks.h"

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
      VideoFacts facts{media.duration(), media.avg_fps(), {media.width(), media.height()},
                       frame_timeline_of(media, probed.packets.get())};
      if (probed.packets) facts.keyframes = keyframe_frames(*probed.packets, facts.frames);
      for (const StreamFacts& s : media.streams()) facts.sound_tracks += s.type == "audio";
      report([path, facts](VideoLoader& l) { l.loaded_(path, facts); });
    } catch (const std::exception& e) {
      report([message = std::string(e.what())](VideoLoader& l) { l.failed_(message); });
    }
  };
  probe_ = probe;
  try {
    std::thread(body).detach();
  } catch (const std::system_error& e) {
    probe_.reset();
    failed_(e.what());
  }
}

}  // namespace vidprune
