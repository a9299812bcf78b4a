#pragma once
// Posting work from background threads to the UI thread for an object that
// may be destroyed while they run. The object owns a UiPoster as a member;
// a thread keeps the PostToUi function it hands out. Once the member is
// destroyed, posting does nothing; tasks posted before then are dropped by Qt
// together with the object.
#include <QObject>

#include <functional>
#include <memory>

namespace vidprune {

// Callable from any thread: runs the task on the target's thread, after the
// tasks posted before it. The task must capture every value it needs by value.
using PostToUi = std::function<void(std::function<void()>)>;

class UiPoster {
 public:
  explicit UiPoster(QObject* target);
  ~UiPoster();
  UiPoster(const UiPoster&) = delete;
  UiPoster& operator=(const UiPoster&) = delete;

  PostToUi channel() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace vidprune
