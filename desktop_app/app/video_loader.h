#pragma once
// Reading a video's facts (duration and frame rate) on a thread of its own,
// so that a probe that hangs (a file on an unreachable share) never freezes
// the window. A new load ends the probe under way, and so does destroying the
// loader; only the latest load reports, on the UI thread.
#include <QObject>

#include <functional>
#include <memory>
#include <string>

#include "desktop_app/app/ui_poster.h"

namespace vidprune {

struct VideoFacts {
  double duration = 0.0;
  double fps = 25.0;
};

class VideoLoader : public QObject {
 public:
  using Loaded = std::function<void(const std::string& path, const VideoFacts& facts)>;
  using Failed = std::function<void(const std::string& message)>;

  VideoLoader(Loaded loaded, Failed failed);
  ~VideoLoader() override;

  void load(const std::string& path);
  bool loading() const { return probe_ != nullptr; }

 private:
  struct Probe;  // shared with its thread
  void end_probe();

  Loaded loaded_;
  Failed failed_;
  std::shared_ptr<Probe> probe_;  // the latest load while it runs
  UiPoster poster_{this};
};

}  // namespace vidprune
