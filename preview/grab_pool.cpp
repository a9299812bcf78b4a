/*
 * Worker threads run serve(), each taking the request in waiting_, grabbing its frame and passing
 * the picture or the error text to done_. request() cancels the tokens in running_ before it fills
 * waiting_, so older grabs give way to the newest. mutex_ guards this shared state but is released
 * while a grab runs.
 */
#include "preview/grab_pool.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "preview/frame_grab.h"

namespace vidprune {

GrabPool::GrabPool(Done done, int threads) : done_(std::move(done)) {
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { serve(); });
}

GrabPool::~GrabPool() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    waiting_.reset();
    stop_running();
  }
  // Every idle thread has to see closing_, or the joins below would wait forever.
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void GrabPool::request(GrabRequest r) {
  {
    std::lock_guard lock(mutex_);
    stop_running();
    waiting_ = std::move(r);
  }
  wake_.notify_one();
}

void GrabPool::stop_all() {
  std::lock_guard lock(mutex_);
  waiting_.reset();
  stop_running();
}

void GrabPool::stop_running() {
  // Returns at once: each ffmpeg is asked to end and killed later if need be.
  for (const auto& token : running_) token->cancel();
}

void GrabPool::serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return closing_ || waiting_; });
    if (closing_) return;
    const GrabRequest r = *std::move(waiting_);
    // Moving the value out leaves the optional engaged, so without this reset another thread would
    // take the same request again.
    waiting_.reset();
    const auto token = std::make_shared<CancelToken>();
    running_.push_back(token);
    lock.unlock();

    std::optional<Image> picture;
    std::string message;
    try {
      Image im = grab_frame_png(r.path, r.t, r.box.width, token.get());
      try {
        im = shrink_to_fit(im, r.box.width, r.box.height);
      } catch (const std::exception&) {
        // shown unshrunk
      }
      picture = std::move(im);
    } catch (const std::exception& e) {
      message = e.what();
    }
    if (!token->cancelled()) done_(r.seq, std::move(picture), std::move(message));

    lock.lock();
    std::erase(running_, token);
  }
}

}  // namespace vidprune
