/*
 * Each start makes a fresh Run whose pointer is the task's identity. A posted report compares its
 * own Run with current_ on the UI thread and does nothing when they differ, so replacing or
 * clearing current_ is what silences reports already queued.
 */
#include "desktop_app/app/owned_worker.h"

#include <thread>
#include <utility>

namespace vidprune {

struct OwnedWorker::Run {
  std::shared_ptr<CancelToken> token;
};

void OwnedWorker::detached_thread(std::function<void()> body) { std::thread(std::move(body)).detach(); }

const CancelToken& OwnedWorker::Task::cancel() const { return *run_->token; }

void OwnedWorker::Task::report(std::function<void()> ui_task) const {
  post_([worker = worker_, run = run_, ui_task = std::move(ui_task)] {
    if (worker->current_ == run) ui_task();
  });
}

void OwnedWorker::Task::finish(std::function<void()> ui_task) const {
  post_([worker = worker_, run = run_, ui_task = std::move(ui_task)] {
    if (worker->current_ != run) return;
    // Cleared before ui_task runs, so that ui_task finds the worker idle and may call start()
    // itself; a reset after it would wipe the new task's Run.
    worker->current_.reset();
    ui_task();
  });
}

OwnedWorker::OwnedWorker(QObject* owner, StartThread start_thread)
    : start_thread_(std::move(start_thread)), poster_(owner) {}

OwnedWorker::~OwnedWorker() { drop(); }

void OwnedWorker::start(std::function<void(const Task&)> body, std::shared_ptr<CancelToken> token) {
  drop();
  auto run = std::make_shared<Run>(Run{token ? std::move(token) : std::make_shared<CancelToken>()});
  current_ = run;
  try {
    start_thread_([task = Task(this, run, poster_.channel()), body = std::move(body)] { body(task); });
  } catch (...) {
    current_.reset();
    throw;
  }
}

void OwnedWorker::cancel() {
  if (current_) current_->token->cancel();
}

void OwnedWorker::drop() {
  cancel();
  current_.reset();
}

}  // namespace vidprune
