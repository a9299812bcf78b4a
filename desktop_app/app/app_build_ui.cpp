// The main window put together from its panels (app_panels.cpp), the keys,
// the drops and the parts that do the work.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>

#include "desktop_app/app/app.h"
#include "desktop_app/app/timeline_panel.h"
#include "desktop_app/widgets/file_drop.h"
#include "desktop_app/widgets/pack_layout.h"
#include "desktop_app/widgets/panel_parts.h"
#include "desktop_app/widgets/preview_box.h"
#include "desktop_app/widgets/shortcut_keys.h"
#include "desktop_app/widgets/spare_share_column.h"
#include "desktop_app/widgets/task_table.h"
#include "desktop_app/widgets/weighted_splitter.h"

namespace vidprune {

void App::_build_ui() {
  QWidget* header = _build_video_header();
  QWidget* io = _build_output_row();
  QWidget* left_pane = _build_preview_pane();

  // Right pane: the rule lists in a panel that scrolls vertically only; the
  // run's settings, Start and Stop, and the progress stay in view below it.
  right_panel = new QWidget;
  // As wide as the view, never wider.
  right_panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* panel_layout = column_layout({2, 2, 2, 2});
  PackColumn panel(panel_layout);
  panel.add(_build_points_panel(), {0, 0, 0, 10});
  panel.add(_build_ranges_panel(), {0, 0, 0, 10});
  panel.finish();
  panel_layout->addStretch();
  right_panel->setLayout(panel_layout);

  right_canvas = new QScrollArea;
  right_canvas->setFrameShape(QFrame::NoFrame);
  right_canvas->setWidgetResizable(true);
  right_canvas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  right_canvas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  right_canvas->setWidget(right_panel);
  right_canvas->setFocusPolicy(Qt::NoFocus);  // the panel scrolls by its bar; the arrows step
  QWidget* run_panel = _build_run_panel();
  // The divider stops where the panels' rows would no longer fit.
  right_canvas->setMinimumWidth(std::max(right_panel->minimumSizeHint().width(), run_panel->minimumSizeHint().width()) +
                                right_canvas->verticalScrollBar()->sizeHint().width());

  auto* right_pane = new QWidget;
  auto* right_layout = column_layout();
  PackColumn right_column(right_layout);
  right_column.add(right_canvas, {}, 1);
  right_column.add(run_panel, {2, 4, 2, 0});
  right_column.add(_build_progress_panel(), {2, 4, 2, 0});
  right_column.finish();
  right_pane->setLayout(right_layout);

  auto* split = new WeightedSplitter({3, 2});
  split->addWidget(left_pane);
  split->addWidget(right_pane);

  // The split pane and the task table share the spare height equally.
  auto* work_area = new QWidget;
  auto* work_layout = new SpareShareColumn(work_area);
  work_layout->setContentsMargins(0, 0, 0, 0);
  work_layout->setSpacing(2 * STANDARD.top());
  work_layout->add_widget(split, 1);
  work_layout->add_widget(_build_task_panel(), 1);

  auto* outer = new QWidget;
  auto* outer_layout = column_layout({8, 8, 8, 8});
  PackColumn window(outer_layout);
  window.add(header, STANDARD);
  window.add(io, STANDARD);
  window.add(work_area, STANDARD, 1);
  window.finish();
  outer->setLayout(outer_layout);
  setCentralWidget(outer);

  new ShortcutKeys(this, [this](UiAction action) { _invoke(action); },
                   {.on_enter = {{time_entry, UiAction::RefreshPreview},
                                 {point_entry, UiAction::AddPoint},
                                 {range_start, UiAction::AddRange},
                                 {range_end, UiAction::AddRange}},
                    .on_delete = {{points_box, UiAction::DelPoint}, {ranges_box, UiAction::DelRange}}});

  _make_parts();

  // Dropped files: a video onto the preview, a folder onto the output entry.
  const auto on_video = [this](const std::vector<std::string>& paths) { _on_drop_video(paths); };
  accept_file_drops(preview_box, &App::_split_drop_paths, on_video);
  accept_file_drops(preview_label, &App::_split_drop_paths, on_video);
  accept_file_drops(out_entry, &App::_split_drop_paths,
                    [this](const std::vector<std::string>& paths) { _on_drop_outdir(paths); });
}

// The parts that do the work, on their widgets.
void App::_make_parts() {
  preview = std::make_unique<PreviewController>(preview_label);
  rules = std::make_unique<RuleLists>(
      points_box, ranges_box, slider, [this] { return current_dur; },
      [this]() -> const FrameTimeline& { return timeline; }, [this] { _on_rules_changed(); });
  timeline_panel->show_rule_changes();
  batch = std::make_unique<BatchRun>(
      BatchView{tree, progress, progress_label},
      BatchSource{
          .settings = [this] { return video_settings(); },
          .ranges = [this] { return rules->range_list; },
          .frames = [this] { return rules->frame_points; },
      },
      [this](std::function<void()> body) { _start_thread(std::move(body)); }, [this] { _on_run_ended(); });
}

void App::_row_menu(const QPoint& at) {
  QTreeWidgetItem* row = tree->itemAt(at);
  if (_row_output(row).empty()) return;
  QMenu menu;
  menu.addAction("打开所在文件夹", this, [this, row] { open_row_folder(row); });
  menu.exec(tree->viewport()->mapToGlobal(at));
}

}  // namespace vidprune
