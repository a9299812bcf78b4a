// Starting and stopping the batch run: start refuses a run that has nothing
// to do or whose planned outputs clash with its inputs or with each other
// (run_plan.h), creates the output folder and hands the paths to `batch`.
// A finished row opens its output's folder.
#include <exception>
#include <thread>

#include <QTreeWidgetItem>

#include "desktop_app/app/app.h"
#include "desktop_app/app/output_folder_check.h"
#include "desktop_app/platform/open_folder.h"
#include "desktop_app/widgets/task_table.h"
#include "edit_engine/output/output_paths.h"
#include "edit_engine/output/run_plan.h"
#include "media_tools/text/text.h"

namespace vidprune {
void App::start() {
  if (processing) return;
  batch->stop_requested.reset();
  // The last run's rows and outcome go: what shows next is this start's.
  tree->clear();
  batch->clear_progress();
  if (inputs.empty() && current_path.empty()) {
    show_warning("提示", "请先添加视频。");
    return;
  }
  if (rules->frame_points.empty() && rules->range_list.empty()) {
    show_warning("提示", "请先添加“删单帧”或“删时间段”规则。");
    return;
  }
  const std::vector<std::string> paths = inputs.empty() ? std::vector{current_path} : inputs;
  std::vector<RunVideo> videos;
  for (const std::string& path : paths) videos.push_back({path, trim_unicode_space(out_dir.get())});
  const auto plan = plan_run(videos, !rules->range_list.empty(), !rules->frame_points.empty());
  if (const auto conflict = find_run_conflict(plan)) {
    show_warning("提示", *conflict);
    return;
  }
  // Made as typed; the jobs write into the trimmed name.
  if (const auto problem = output_folder_problem(out_dir.get())) {
    // Nothing runs; each video's row and a box say why.
    std::vector<std::string> jobs;
    if (!rules->range_list.empty()) jobs.push_back("删时间段");
    if (!rules->frame_points.empty()) jobs.push_back("删单帧");
    batch->show_refused(paths, *problem, jobs.size() == 2 ? jobs[0] + "+" + jobs[1] : jobs[0],
                        "输出目录：" + trim_unicode_space(out_dir.get()));
    show_warning(problem->substr(0, problem->find("“")), *problem);
    return;
  }
  _set_processing_state(true);
  batch->_reset_progress("准备开始…");
  try {
    batch->start(paths);
  } catch (const std::exception& e) {
    // The system has no thread to spare: nothing has begun.
    _set_processing_state(false);
    batch->_reset_progress("已空闲");
    show_error("无法开始处理", std::string("无法创建处理线程：") + e.what());
  }
}

std::string App::_row_output(const QTreeWidgetItem* row) {
  // The tooltip holds the status in full.
  const std::string status = row ? row->toolTip(TASK_STATUS).toStdString() : "";
  return status.starts_with(STATUS_DONE_PREFIX) ? status.substr(std::string_view(STATUS_DONE_PREFIX).size()) : "";
}

void App::open_row_folder(const QTreeWidgetItem* row) {
  const std::string output = _row_output(row);
  if (output.empty()) return;
  try {
    open_folder(folder_of(output));
  } catch (const std::exception& e) {
    show_error("无法打开输出目录", e.what());
  }
}

void App::_start_thread(std::function<void()> body) { std::thread(std::move(body)).detach(); }

void App::stop() {
  if (processing) batch->stop();
}

}  // namespace vidprune
