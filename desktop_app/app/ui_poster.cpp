#include "desktop_app/app/ui_poster.h"

#include <QMetaObject>

#include <mutex>

namespace vidprune {

struct UiPoster::Shared {
  std::mutex mutex;  // held while posting, so the destructor waits for a post under way
  QObject* target;
};

UiPoster::UiPoster(QObject* target) : shared_(std::make_shared<Shared>()) { shared_->target = target; }

UiPoster::~UiPoster() {
  std::lock_guard lock(shared_->mutex);
  shared_->target = nullptr;
}

PostToUi UiPoster::channel() const {
  return [shared = shared_](std::function<void()> task) {
    std::lock_guard lock(shared->mutex);
    if (shared->target) QMetaObject::invokeMethod(shared->target, std::move(task), Qt::QueuedConnection);
  };
}

}  // namespace vidprune
