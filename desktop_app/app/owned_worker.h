#pragma once
// One background task at a time for an object of the UI thread: the thread
// it owns, the task's cancel token, posting to the UI thread, and the newest
// task winning. Starting a task cancels the one under way and drops what it
// still reports; dropping or destroying the worker does the same, so a task
// never reaches an owner that is gone or has moved on. The video loader, the
// detection panel and the batch run each own one.
//
// The worker is a member of its owner, whose queue the reports run in: Qt
// deletes them with the owner, and the worker's pointer in them is
// dereferenced only on the UI thread while both live.
#include <QObject>

#include <functional>
#include <memory>

#include "desktop_app/app/ui_poster.h"
#include "media_tools/process/cancel_token.h"

namespace vidprune {

class OwnedWorker {
  struct Run;

 public:
  // Starts a detached thread that runs the function; throws when the
  // system cannot make one.
  using StartThread = std::function<void(std::function<void()>)>;
  static void detached_thread(std::function<void()> body);

  // What the running task holds; copied freely on its thread.
  class Task {
   public:
    const CancelToken& cancel() const;
    // Runs `ui_task` on the UI thread, in posting order, while this task is
    // still the worker's newest.
    void report(std::function<void()> ui_task) const;
    // The same for the task's last report: the worker is idle when it runs.
    void finish(std::function<void()> ui_task) const;
    // The posting channel itself, newest or not (a blocking question, ui_ask.h).
    const PostToUi& post() const { return post_; }

   private:
    friend class OwnedWorker;
    Task(OwnedWorker* worker, std::shared_ptr<Run> run, PostToUi post)
        : worker_(worker), run_(std::move(run)), post_(std::move(post)) {}
    OwnedWorker* worker_;
    std::shared_ptr<Run> run_;
    PostToUi post_;
  };

  explicit OwnedWorker(QObject* owner, StartThread start_thread = detached_thread);
  ~OwnedWorker();
  OwnedWorker(const OwnedWorker&) = delete;
  OwnedWorker& operator=(const OwnedWorker&) = delete;

  // Runs body(task) on a thread of its own, after dropping the task under
  // way. It stops with `token` when one is given (a stop shared with
  // others), with a token of its own otherwise. When no thread can be
  // started, nothing runs and the system's error is thrown.
  void start(std::function<void(const Task&)> body, std::shared_ptr<CancelToken> token = nullptr);
  // Stops the task under way; its reports still arrive.
  void cancel();
  // Stops it and drops whatever it still reports: the worker is idle.
  void drop();
  // A task has started and not yet finished (nor been dropped).
  bool busy() const { return current_ != nullptr; }
  // Runs `ui_task` on the UI thread after the reports posted before it.
  void post(std::function<void()> ui_task) const { poster_.channel()(std::move(ui_task)); }

 private:
  StartThread start_thread_;
  std::shared_ptr<Run> current_;
  UiPoster poster_;
};

}  // namespace vidprune
