#pragma once
// A background thread's blocking read of UI state, built on a PostToUi
// channel (ui_poster.h): the question runs on the UI thread, between the
// tasks posted before and after it, so the answer is a consistent copy.
//
// Deliberately not a Qt::BlockingQueuedConnection: that is undefined on a
// destroyed object and never tells the caller that its call was dropped. Here
// the question travels as an ordinary posted task that owns the promise of
// its answer. If the target is destroyed first, the channel drops the task or
// Qt deletes it with the target; either way the promise breaks and the asking
// thread wakes at once with UiGone, so closing the window never leaves a
// thread waiting.
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>

#include "desktop_app/app/ui_poster.h"

namespace vidprune {

// The target object was destroyed before it answered.
struct UiGone : std::runtime_error {
  UiGone() : std::runtime_error("窗口已关闭。") {}
};

// Never call it on the UI thread itself: it would wait for itself.
template <class T>
T ask_ui(const PostToUi& post, std::function<T()> question) {
  auto answer = std::make_shared<std::promise<T>>();
  std::future<T> future = answer->get_future();
  // Only the task holds the promise, so that deleting the task breaks it.
  post([answer = std::move(answer), question = std::move(question)] {
    try {
      answer->set_value(question());
    } catch (...) {
      answer->set_exception(std::current_exception());
    }
  });
  try {
    return future.get();
  } catch (const std::future_error&) {  // deleted unanswered
    throw UiGone();
  }
}

}  // namespace vidprune
