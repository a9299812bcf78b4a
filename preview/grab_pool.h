#pragma once
// The preview's frame grabs on a small fixed set of threads, the newest
// request first: a request replaces one still waiting, and stops the grabs
// under way, whose pictures nobody wants any more. At most `threads` ffmpeg
// grabs run at once, however fast requests come.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "media_tools/process/cancel_token.h"
#include "preview/image/image.h"

namespace vidprune {

struct GrabRequest {
  long long seq = 0;  // the caller's number for it, handed back with the result
  std::string path;
  double t = 0.0;
  Size box;  // the grab's width limit is box.width; the picture is shrunk to fit
};

class GrabPool {
 public:
  // `done` gets each grab that was not stopped: its picture, or the failure's
  // message. It is called on a pool thread and must only hand the result on.
  using Done = std::function<void(long long seq, std::optional<Image> picture, std::string message)>;

  explicit GrabPool(Done done, int threads = 2);
  // Stops the grabs under way and waits for the threads, which end as soon
  // as their ffmpeg has (asked to end, killed after a grace period).
  ~GrabPool();
  GrabPool(const GrabPool&) = delete;
  GrabPool& operator=(const GrabPool&) = delete;

  void request(GrabRequest r);
  // Drops a waiting request and stops the grabs under way.
  void stop_all();

 private:
  void serve();
  void stop_running();  // under the lock

  Done done_;
  std::mutex mutex_;  // guards everything below
  std::condition_variable wake_;
  bool closing_ = false;
  std::optional<GrabRequest> waiting_;
  std::vector<std::shared_ptr<CancelToken>> running_;
  std::vector<std::thread> threads_;
};

}  // namespace vidprune
