#pragma once
// The batch run: one queued row per video in the task table, one worker
// thread that takes each video through the shared per-video sequence, its
// progress in the bar and its label, and the stop.
//
// Threads. The worker never touches a widget or a field of the window. It
// runs on the BatchRun's owned worker (owned_worker.h), whose reports go
// dead when the BatchRun is destroyed, with shared ownership of the stop and
// the BatchRun's address, which only tasks running on the UI thread
// dereference. The settings and the rule lists are read as blocking
// questions to the UI thread (ui_ask.h), which end with UiGone if the
// BatchRun is destroyed first; the sequence turns that into the end of its
// video, and every later video ends the same way at its first question,
// without running a job.
#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media_tools/process/cancel_token.h"
#include "desktop_app/app/owned_worker.h"
#include "edit_engine/video_sequence.h"

class QLabel;
class QProgressBar;

namespace vidprune {

class TaskTable;

// The widgets a run shows itself in.
struct BatchView {
  TaskTable* tree;
  QProgressBar* progress;
  QLabel* progress_label;
};

// What a run reads of the window; each is called on the UI thread, when the
// sequence asks for it, so that the worker gets a consistent copy.
struct BatchSource {
  std::function<VideoSettings()> settings;
  std::function<std::vector<TimeRange>()> ranges;
  std::function<std::vector<double>()> frames;
};

class BatchRun : public QObject {
 public:
  // `start_thread` starts a detached thread (it throws when the system has
  // none to spare); `ended` runs on the UI thread once the worker is done,
  // before the final progress text is shown.
  BatchRun(BatchView view, BatchSource source, OwnedWorker::StartThread start_thread, std::function<void()> ended);

  // Queues one row per path and starts the worker. When no thread can be
  // started, the rows go again and the error is thrown.
  void start(const std::vector<std::string>& paths);
  // A run that cannot begin: one row per path with the jobs it would have
  // run, their detail, and a status that says "失败：" and why.
  void show_refused(const std::vector<std::string>& paths, const std::string& reason, const std::string& action,
                    const std::string& detail);
  // The bar at 0 and the label "—", at once.
  void clear_progress();
  // Raises the stop, which ends every running ffmpeg (asked, then killed
  // after a grace period); does not wait.
  void stop();

  // Posts a reset of the bar to 0 with the label's text.
  void _reset_progress(const std::string& text = "—");

 private:
  struct Link;
  static void _worker(const Link& link, const std::vector<std::string>& paths, int jobs);
  void show_progress_text(const std::string& text);

  BatchView view_;
  BatchSource source_;
  std::function<void()> ended_;

 public:
  // The run's stop, shared with the worker, which may outlive the window.
  const std::shared_ptr<CancelToken> stop_token = std::make_shared<CancelToken>();
  CancelToken& stop_requested = *stop_token;

 private:
  OwnedWorker worker_;  // after the stop it shares
};

}  // namespace vidprune
