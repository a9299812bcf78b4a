#include "desktop_app/app/batch_run.h"

#include <QLabel>
#include <QProgressBar>
#include <QTreeWidgetItem>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <utility>

#include "desktop_app/app/run_time_text.h"
#include "desktop_app/app/ui_ask.h"
#include "desktop_app/widgets/task_table.h"
#include "edit_engine/failure_status.h"
#include "media_tools/text/text.h"

namespace vidprune {

// What the worker holds of the run.
struct BatchRun::Link {
  BatchRun* run;  // dereferenced only by tasks that run on the UI thread
  OwnedWorker::Task task;

  void progress(double p, std::string msg) const {
    p = std::isnan(p) ? 0.0 : std::clamp(p, 0.0, 1.0);
    const int value = static_cast<int>(p * 1000.0);
    task.report([run = run, value, msg = std::move(msg)] {
      run->view_.progress->setValue(value);
      if (!msg.empty()) run->view_.progress_label->setText(QString::fromStdString(msg));
    });
  }

  void reset(std::string text) const {
    task.report([run = run, text = std::move(text)] { run->show_progress_text(text); });
  }

  // Sets the given columns of a row in one UI step; the status cell's
  // tooltip holds the status in full (a failure's whole message).
  void cells(const std::string& id, std::vector<std::pair<TaskColumn, std::string>> texts,
             const std::string& full_status) const {
    task.report([run = run, id = QString::fromStdString(id), texts = std::move(texts),
                 full = QString::fromStdString(full_status)] {
      if (QTreeWidgetItem* row = run->view_.tree->find_row(id))
        for (const auto& [column, text] : texts)
          TaskTable::set_cell(row, column, QString::fromStdString(text), column == TASK_STATUS ? full : QString());
    });
  }

  // A question the UI thread answers from the run's source.
  template <class T>
  std::function<T()> asking(std::function<T()> BatchSource::*member) const {
    return [post = task.post(), run = run, member] {
      return ask_ui<T>(post, [run, member] { return (run->source_.*member)(); });
    };
  }
};

namespace {

std::string row_id(std::size_t index) { return "row" + std::to_string(index); }

// The run's time and where it stands, for the progress label.
class RunClock {
 public:
  std::string text(const RunPosition& at) const {
    return run_time_text(std::chrono::duration<double>(Clock::now() - run_).count(), run_fraction(at));
  }

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point run_ = Clock::now();
};

// How the run ended, for the progress label: "已停止", or the videos done
// and failed.
std::string outcome_text(bool stopped, int done, int failed) {
  if (stopped) return STATUS_STOPPED;
  std::string text = "完成 " + std::to_string(done) + " 个";
  if (failed > 0) text += "，失败 " + std::to_string(failed) + " 个";
  return text;
}

// A status shows this much of a failure's message; its tooltip all of it.
constexpr std::size_t ROW_STATUS_CHARS = 180;

}  // namespace

BatchRun::BatchRun(BatchView view, BatchSource source, OwnedWorker::StartThread start_thread,
                   std::function<void()> ended)
    : view_(view), source_(std::move(source)), ended_(std::move(ended)), worker_(this, std::move(start_thread)) {}

void BatchRun::start(const std::vector<std::string>& paths) {
  // The jobs of each video as the rules stand now, for the run's estimate.
  const int jobs = std::max(1, int(!source_.ranges().empty()) + int(!source_.frames().empty()));
  for (std::size_t i = 0; i < paths.size(); ++i)
    view_.tree->add_row(QString::fromStdString(row_id(i)), {QString::fromStdString(paths[i]), "—", "—", "排队中"});
  view_.tree->window()->repaint();  // the queued rows show before the run begins
  try {
    worker_.start([this, paths, jobs](const OwnedWorker::Task& task) { _worker({this, task}, paths, jobs); },
                  stop_token);
  } catch (...) {
    view_.tree->clear();  // nothing has begun, nothing is left waiting
    throw;
  }
}

void BatchRun::show_refused(const std::vector<std::string>& paths, const std::string& reason,
                            const std::string& action, const std::string& detail) {
  for (std::size_t i = 0; i < paths.size(); ++i) {
    QTreeWidgetItem* row = view_.tree->add_row(
        QString::fromStdString(row_id(i)),
        {QString::fromStdString(paths[i]), QString::fromStdString(action), QString::fromStdString(detail), ""});
    TaskTable::set_cell(row, TASK_STATUS, QString::fromStdString(failure_status(reason, ROW_STATUS_CHARS)),
                        QString::fromStdString(STATUS_FAILED_PREFIX + reason));
  }
  clear_progress();
}

void BatchRun::clear_progress() { show_progress_text("—"); }

void BatchRun::show_progress_text(const std::string& text) {
  view_.progress->setValue(0);
  view_.progress_label->setText(QString::fromStdString(text));
}

void BatchRun::stop() {
  stop_requested.cancel();  // stops every running ffmpeg; returns at once
  _reset_progress("正在停止…");
}

void BatchRun::_reset_progress(const std::string& text) {
  worker_.post([this, text] { show_progress_text(text); });
}

void BatchRun::_worker(const Link& link, const std::vector<std::string>& paths, int jobs) {
  const CancelToken& stop = link.task.cancel();
  RunClock clock;
  int done = 0;
  int failed = 0;
  RunPosition at{0, static_cast<int>(paths.size()), 0, jobs, 0.0};
  try {
    for (std::size_t i = 0; i < paths.size(); ++i) {
      const std::string id = row_id(i);
      at.video = static_cast<int>(i);
      at.jobs_done = 0;
      const SequenceHost host{
          .take_settings = link.asking(&BatchSource::settings),
          .take_ranges = link.asking(&BatchSource::ranges),
          .take_frames = link.asking(&BatchSource::frames),
          // A whole row is posted as a job begins (and as the video does).
          .post_row =
              [&link, id](const RowTexts& row) {
                link.cells(id, {{TASK_ACTION, row.action}, {TASK_DETAIL, row.detail}, {TASK_STATUS, row.status}},
                           row.full_status);
              },
          .post_status = [&link, id](const RowTexts& row) { link.cells(id, {{TASK_STATUS, row.status}}, row.full_status); },
          .report_progress =
              [&link, &clock, &at](double p, const std::string& label) {
                at.job_fraction = p;
                link.progress(p, label + "    " + clock.text(at));
              },
          // Called as each job ends.
          .reset_progress =
              [&link, &at](const std::string& label) {
                ++at.jobs_done;
                at.job_fraction = 0.0;
                link.reset(label);
              },
      };
      const RowTexts row = process_video(paths[i], host, stop);
      if (row.status.starts_with(STATUS_DONE_PREFIX))
        ++done;
      else if (row.status != STATUS_STOPPED)
        ++failed;
    }
  } catch (const std::exception&) {
    // Only a failed post gets here (out of memory); the run still ends below.
  }
  link.task.finish([run = link.run, outcome = outcome_text(stop.cancelled(), done, failed)] {
    run->ended_();
    run->show_progress_text(outcome);
  });
}

}  // namespace vidprune
