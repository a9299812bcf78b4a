// The batch run: start refuses a run whose planned outputs clash with its
// inputs or with each other (run_plan.h), fills the task table and hands
// the paths to one detached worker thread; the worker takes each video
// through the shared per-video sequence; stop raises the flag and ends
// every running ffmpeg.
//
// Threads. The worker never touches a widget or an App field. It holds a
// BatchLink: a posting channel to the UI thread that goes dead when App is
// destroyed (ui_poster.h), shared ownership of the stop flag and the
// registry, and App's address, which only tasks running on the UI thread
// dereference (Qt deletes pending tasks together with App). Every update is
// posted with its values fixed, and applied in posting order. The settings
// and the rule lists are read as blocking questions to the UI thread
// (ui_ask.h), which end with UiGone if App is destroyed first; the sequence
// turns that into the end of its video, and every later video ends the same
// way at its first question, without running a job. So closing the main
// window during a run never blocks the exit, and nothing touches the
// destroyed window; an ffmpeg already running is left to finish.
#include <QLabel>
#include <QProgressBar>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>
#include <thread>
#include <utility>

#include "desktop_app/app/app.h"
#include "desktop_app/widgets/task_table.h"
#include "desktop_app/app/ui_ask.h"
#include "edit_engine/output/output_paths.h"
#include "edit_engine/output/run_plan.h"
#include "edit_engine/video_sequence.h"
#include "media_tools/text/text.h"

namespace vidprune {

struct BatchLink {
  App* app;  // dereferenced only by tasks that run on the UI thread
  PostToUi post;
  std::shared_ptr<RunControls> controls;
};

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

BatchLink link_to(App* app) { return {app, app->_ui_poster.channel(), app->_run_controls}; }

std::string row_id(std::size_t index) { return "row" + std::to_string(index); }

void post_progress(const BatchLink& link, double p, std::string msg) {
  p = std::isnan(p) ? 0.0 : std::clamp(p, 0.0, 1.0);
  const int value = static_cast<int>(p * 1000.0);
  link.post([app = link.app, value, msg = std::move(msg)] {
    app->progress->setValue(value);
    if (!msg.empty()) app->progress_label->setText(q(msg));
  });
}

void post_reset(const BatchLink& link, std::string text) {
  link.post([app = link.app, text = std::move(text)] {
    app->progress->setValue(0);
    app->progress_label->setText(q(text));
  });
}

// Sets the given columns of a row in one UI step; the status cell's tooltip
// holds the status in full (a failure's whole message).
void post_cells(const BatchLink& link, const std::string& id,
                std::vector<std::pair<TaskColumn, std::string>> cells, std::string full_status) {
  link.post([app = link.app, id = q(id), cells = std::move(cells), full = q(full_status)] {
    if (QTreeWidgetItem* row = app->tree->find_row(id))
      for (const auto& [column, text] : cells)
        TaskTable::set_cell(row, column, q(text), column == TASK_STATUS ? full : QString());
  });
}

// The output folder as the jobs get it: the typed text without the blanks
// around it.
std::string job_out_dir(const App& app) { return trim_unicode_space(app.out_dir.get()); }

template <class T>
std::function<T()> asking(const BatchLink& link, T (*read)(const App&)) {
  return [post = link.post, app = link.app, read] {
    return ask_ui<T>(post, [app, read] { return read(*app); });
  };
}

SequenceHost sequence_host(const BatchLink& link, const std::string& id) {
  return {
      .take_settings = asking<VideoSettings>(
          link, [](const App& a) {
            return VideoSettings{job_out_dir(a), a.keep_audio.get(), a.copy_audio.get(), a.smart_render.get()};
          }),
      .take_ranges = asking<std::vector<TimeRange>>(link, [](const App& a) { return a.range_list; }),
      .take_frames = asking<std::vector<double>>(link, [](const App& a) { return a.frame_points; }),
      .post_row =
          [link, id](const RowTexts& row) {
            post_cells(link, id, {{TASK_ACTION, row.action}, {TASK_DETAIL, row.detail}, {TASK_STATUS, row.status}},
                       row.full_status);
          },
      .post_status =
          [link, id](const RowTexts& row) { post_cells(link, id, {{TASK_STATUS, row.status}}, row.full_status); },
      .report_progress = [link](double p, const std::string& label) { post_progress(link, p, label); },
      .reset_progress = [link](const std::string& label) { post_reset(link, label); },
  };
}

}  // namespace

void App::start() {
  if (processing) return;
  stop_requested.reset();
  tree->clear();
  if (inputs.empty() && current_path.empty()) {
    show_warning("提示", "请先添加视频。");
    return;
  }
  if (frame_points.empty() && range_list.empty()) {
    show_warning("提示", "请先添加“删单帧”或“删时间段”规则。");
    return;
  }
  const std::vector<std::string> paths = inputs.empty() ? std::vector{current_path} : inputs;
  std::vector<RunVideo> videos;
  for (const std::string& path : paths) videos.push_back({path, job_out_dir(*this)});
  if (const auto conflict = find_run_conflict(plan_run(videos, !range_list.empty(), !frame_points.empty()))) {
    show_warning("提示", *conflict);
    return;
  }
  try {
    create_output_folder(out_dir.get());  // as typed; the jobs write into the trimmed name
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return;
  }
  for (std::size_t i = 0; i < paths.size(); ++i) tree->add_row(q(row_id(i)), {q(paths[i]), "—", "—", "排队中"});
  repaint();  // the queued rows show before the run begins
  _set_processing_state(true);
  _reset_progress("准备开始…");
  try {
    _start_thread([link = link_to(this), paths] { _worker(link, paths); });
  } catch (const std::exception& e) {
    // The system has no thread to spare: nothing has begun, nothing is left waiting.
    tree->clear();
    _set_processing_state(false);
    _reset_progress("已空闲");
    show_error("无法开始处理", std::string("无法创建处理线程：") + e.what());
  }
}

void App::_start_thread(std::function<void()> body) { std::thread(std::move(body)).detach(); }

void App::stop() {
  if (!processing) return;
  stop_requested.cancel();  // stops every running ffmpeg; returns at once
  _reset_progress("正在停止…");
}

void App::_worker(const BatchLink& link, const std::vector<std::string>& paths) {
  RunControls& controls = *link.controls;
  try {
    for (std::size_t i = 0; i < paths.size(); ++i)
      process_video(paths[i], sequence_host(link, row_id(i)), controls.stop_requested);
  } catch (const std::exception&) {
    // Only a failed post gets here (out of memory); the run still ends below.
  }
  link.post([app = link.app] { app->_set_processing_state(false); });
  post_reset(link, controls.stop_requested.cancelled() ? "已停止" : "已空闲");
}

void App::_report_progress(double p, const std::string& msg) {
  post_progress(link_to(this), p, msg);
}

void App::_reset_progress(const std::string& text) {
  post_reset(link_to(this), text);
}

}  // namespace vidprune
