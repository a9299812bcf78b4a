#pragma once
// Reading a video's facts (one ffprobe run) on a thread of its own,
// so that a probe that hangs (a file on an unreachable share) never freezes
// the window. A new load ends the probe under way, and so does destroying the
// loader; only the latest load reports, on the UI thread.
#include <QObject>

#include <functional>
#include <string>
#include <vector>

#include "desktop_app/app/owned_worker.h"
#include "edit_engine/rules/frame_timeline.h"
#include "preview/image/image.h"

namespace vidprune {

// What the window shows of a video, and its picture size for the frame cache.
struct VideoFacts {
  double duration = 0.0;
  double fps = 25.0;
  Size size;  // of the first video stream; 0 x 0 without one
  FrameTimeline frames;  // where each frame starts, as the jobs count them
  std::vector<std::int64_t> keyframes;  // frames of `frames` that keyframes show, ascending
  int sound_tracks = 0;
  // For a file cut short, what can be read of it ("文件不完整：只有前 29.9 秒可读"); "" for a whole one.
  std::string incomplete;
};

class VideoLoader : public QObject {
 public:
  using Loaded = std::function<void(const std::string& path, const VideoFacts& facts)>;
  using Failed = std::function<void(const std::string& path, const std::string& message)>;

  VideoLoader(Loaded loaded, Failed failed);

  void load(const std::string& path);
  bool loading() const { return probe_.busy(); }

 private:
  Loaded loaded_;
  Failed failed_;
  OwnedWorker probe_{this};  // the latest load while it runs
};

}  // namespace vidprune
