// The main window's panels, one builder each: the builder makes the panel's
// widgets, keeps those App works with, and wires its controls to their
// actions. _build_ui (app_build_ui.cpp) puts the panels together.
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include "desktop_app/app/app.h"
#include "desktop_app/app/timeline_panel.h"
#include "desktop_app/app/detect_panel.h"
#include "desktop_app/widgets/pack_layout.h"
#include "desktop_app/widgets/panel_parts.h"
#include "desktop_app/widgets/preview_box.h"
#include "desktop_app/widgets/seconds_slider.h"
#include "desktop_app/widgets/task_table.h"

namespace vidprune {
namespace {

// The text is read as UTF-8, which the Chinese captions need. The label has no parent yet, so the
// caller must put it in a layout that ends up on a widget, which then owns it.
QLabel* label(const char* text) { return new QLabel(QString::fromUtf8(text)); }

}  // namespace

// Makes a button whose click goes through _invoke. The tip may be null, and the button then gets
// no tooltip. The button has no parent until the caller places it in a layout.
QPushButton* App::_action_button(const char* text, UiAction action, const char* tip) {
  auto* b = new QPushButton(QString::fromUtf8(text));
  if (tip) b->setToolTip(QString::fromUtf8(tip));
  // The action is captured by value because the click comes long after this call has returned.
  // Passing this as the context object makes Qt drop the connection when App is destroyed.
  QObject::connect(b, &QPushButton::clicked, this, [this, action] { _invoke(action); });
  return b;
}

// Ties the box to the field first and connects the save second. Whatever bind sets in the box
// meanwhile therefore requests no save, and since Qt runs slots in the order they were connected,
// anything bind attaches to toggled runs before _save_edit.
QCheckBox* App::_switch_box(const char* text, Bound<bool>& field) {
  auto* box = new QCheckBox(QString::fromUtf8(text));
  bind(field, box);
  // A switch is part of the edit in progress, saved on every change.
  QObject::connect(box, &QCheckBox::toggled, this, [this] { _save_edit(); });
  return box;
}

// "当前视频": name and facts of the loaded video, opening one, detection.
QWidget* App::_build_video_header() {
  auto* name_label = new QLabel;
  name_label->setFont(header_font(name_label->font()));
  bind(file_name_var, name_label);
  auto* info_label = new QLabel;
  bind(file_info_var, info_label);
  auto* header = new QGridLayout;
  header->setContentsMargins(STANDARD);
  header->setHorizontalSpacing(2 * STANDARD.left());
  header->setVerticalSpacing(2 * STANDARD.top());
  header->addWidget(name_label, 0, 0, Qt::AlignLeft);
  header->addWidget(info_label, 1, 0, Qt::AlignLeft);
  // The numbers are row 0, column 1, spanning two rows and one column, so the button is centred
  // against the name and the facts together.
  header->addWidget(_action_button("打开视频…", UiAction::AddOneFile), 0, 1, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
  auto* detect_btn = new QPushButton("检测…");
  // Detection has no UiAction: the click opens its panel directly instead of going through
  // _invoke.
  QObject::connect(detect_btn, &QPushButton::clicked, this, [this] { open_detect_panel(*this); });
  header->addWidget(detect_btn, 0, 2, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
  // The text column takes the spare width, which keeps both buttons at the right edge.
  header->setColumnStretch(0, 1);
  return group("当前视频", header);
}

// "输入与输出": the output folder.
QWidget* App::_build_output_row() {
  // Kept as a member because _build_ui later makes this entry a drop target for the output folder.
  out_entry = new QLineEdit;
  set_width_chars(out_entry, 90, true);
  bind(out_dir, out_entry);
  // textChanged also fires when code sets the text, not just on typing. While offer_restore fills
  // in the saved edit, _save_edit returns at once, so a half-restored edit is not saved.
  QObject::connect(out_entry, &QLineEdit::textChanged, this, [this] { _save_edit(); });
  auto* io = new QGridLayout;
  io->setContentsMargins(STANDARD);
  io->setHorizontalSpacing(2 * STANDARD.left());
  io->addWidget(label("输出目录"), 0, 0, Qt::AlignRight | Qt::AlignVCenter);
  io->addWidget(out_entry, 0, 1);
  io->addWidget(_action_button("选择…", UiAction::ChooseOut), 0, 2);
  io->addWidget(_action_button("打开输出目录", UiAction::OpenOutputFolder), 0, 3);
  io->setColumnStretch(1, 1);
  return group("输入与输出", io);
}

// "预览 / 定位": the picture with room beside it (the detection panel docks
// there) and under it, the time, the slider and the steps.
QWidget* App::_build_preview_pane() {
  preview_box = new PreviewBox;
  // The label comes from the box. _make_parts later hands it to the PreviewController, and
  // _build_ui accepts dropped videos on both the box and the label.
  preview_label = preview_box->label();
  preview_label->setText("将视频拖入这里或点击上方“打开视频…”");
  auto* picture_row = new QHBoxLayout;
  picture_row->setContentsMargins(0, 0, 0, 0);
  picture_row->addWidget(preview_box, 1);
  // The row is kept so that a widget can be added next to the picture later. The picture's stretch
  // of 1 gives it the spare width.
  beside_preview = picture_row;
  under_preview = column_layout();

  // Enter in this box refreshes the preview; _build_ui ties the key to the entry, so the entry
  // must exist before ShortcutKeys is made.
  time_entry = new QLineEdit;
  set_width_chars(time_entry, 16);
  auto* time_row = new_row();
  time_row->addWidget(label("时间"));
  add_gapped(time_row, time_entry, 6, 10);
  frame_label = new QLabel;
  // Room for long videos' numbers, so that the buttons after it stay put.
  frame_label->setMinimumWidth(frame_label->fontMetrics().horizontalAdvance("第 0000000 帧"));
  add_gapped(time_row, frame_label, 0, 10);
  add_gapped(time_row, _action_button("刷新", UiAction::RefreshPreview, "显示输入的时间（空格；在时间框里按回车）"), 0);
  add_gapped(time_row, _action_button("独立预览", UiAction::OpenPreviewWindow), 8);
  add_gapped(time_row, _action_button("外部预览(ffplay)", UiAction::OpenFfplay), 8);
  time_row->addStretch();

  slider = new SecondsSlider;
  slider->set_seconds_range(0.0, 1.0);
  slider->set_seconds(0.0);
  // Connected after the range and position are set, so the set-up above cannot invoke SliderMoved
  // while there is neither a video nor a preview controller.
  QObject::connect(slider, &SecondsSlider::moved, this, [this] { _invoke(UiAction::SliderMoved); });
  QObject::connect(slider, &SecondsSlider::released, this, [this] { _invoke(UiAction::SliderReleased); });

  auto* step_row = new_row();
  step_row->addWidget(_action_button("-1帧", UiAction::NudgeFrameBack, "后退一帧（←）"));
  add_gapped(step_row, _action_button("+1帧", UiAction::NudgeFrameForward, "前进一帧（→）"), 6);
  add_gapped(step_row, _action_button("-0.1秒", UiAction::NudgeTimeBack, "后退 0.1 秒（↓）"), 12);
  add_gapped(step_row, _action_button("+0.1秒", UiAction::NudgeTimeForward, "前进 0.1 秒（↑）"), 6);
  add_gapped(step_row, _switch_box("拖动即刷新预览", drag_preview), 18);
  add_gapped(step_row, _switch_box("松开滑块自动添加时间点", auto_point_on_drag), 10);
  step_row->addStretch();

  auto* hint = label("支持输入：12.34 / mm:ss / hh:mm:ss.ms");
  // palette() gives a read-only reference, so the colour is changed in a copy and the copy is set
  // back on the label.
  QPalette hint_palette = hint->palette();
  hint_palette.setColor(QPalette::WindowText, QColor("#666666"));
  hint->setPalette(hint_palette);

  auto* layout = column_layout();
  PackColumn left(layout);
  // Of the rows added here, the picture row alone is given a stretch, so a taller window enlarges
  // the picture and not the controls.
  left.add(picture_row, {8, 8, 8, 6}, 1);
  left.add(under_preview, {8, 0, 8, 0});
  left.add(time_row, {8, 0, 8, 4});
  left.add(slider, {8, 0, 8, 6});
  // App's rules do not exist yet at this point. _make_parts creates them once the panels are built
  // and then calls show_rule_changes on this panel, so its constructor must not use them.
  timeline_panel = new TimelinePanel(*this);
  left.add(timeline_panel, {8, 0, 8, 6});
  left.add(step_row, {8, 0, 8, 6});
  left.add(hint, {10, 0, 10, 8});
  left.finish();
  return group("预览 / 定位", layout);
}

// "删单帧（时间点）": the frame rules.
QWidget* App::_build_points_panel() {
  point_entry = new QLineEdit;
  set_width_chars(point_entry, 18);
  // Created empty here. _make_parts passes the list to RuleLists together with ranges_box and the
  // slider.
  points_box = new_list_box();
  auto* point_row = new_row();
  point_row->addWidget(point_entry);
  add_gapped(point_row, _action_button("添加时间点", UiAction::AddPoint, "添加输入的时间（在输入框里按回车）"), 6);
  add_gapped(point_row,
             _action_button("用当前预览时间添加", UiAction::AddPointFromPreview, "把当前帧加为删单帧规则（M）"), 6);
  add_gapped(point_row, _action_button("删除选中", UiAction::DelPoint, "删除列表里选中的时间点（在列表里按 Delete）"), 6);
  point_row->addStretch();
  auto* layout = column_layout();
  PackColumn points(layout);
  points.add(point_row, {6, 6, 6, 6});
  points.add(points_box, {6, 0, 6, 6});
  points.finish();
  // A click on a rule shows its frame.
  QObject::connect(points_box, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    // The row number serves as the index into frame_points, so the list must show the points in
    // the order of that vector.
    const int row = points_box->row(item);
    // row() gives -1 for an item that is not in the list, so the sign is tested before the cast to
    // an unsigned type. With three points, row 2 jumps to frame_points[2], while row 3 would be
    // ignored.
    if (row >= 0 && std::size_t(row) < rules->frame_points.size()) _jump_to_rule(rules->frame_points[row]);
  });
  return group("删单帧（时间点）", layout);
}

// "删时间段": the range rules.
QWidget* App::_build_ranges_panel() {
  // Enter in either this box or range_end invokes AddRange, as wired in _build_ui.
  range_start = new QLineEdit;
  set_width_chars(range_start, 12);
  range_end = new QLineEdit;
  set_width_chars(range_end, 12);
  ranges_box = new_list_box();
  auto* range_row = new_row();
  range_row->addWidget(label("开始"));
  add_gapped(range_row, range_start, 4, 10);
  range_row->addWidget(label("结束"));
  add_gapped(range_row, range_end, 4, 10);
  range_row->addWidget(_action_button("添加区间", UiAction::AddRange, "添加输入的区间（在开始或结束框里按回车）"));
  range_row->addStretch();
  auto* from_preview_row = new_row();
  from_preview_row->addWidget(
      _action_button("用当前→设开始", UiAction::SetRangeStartFromPreview, "用当前帧作区间的开始（I）"));
  add_gapped(from_preview_row,
             _action_button("用当前→设结束", UiAction::SetRangeEndFromPreview, "用当前帧作区间的结束（O）"), 6);
  add_gapped(from_preview_row,
             _action_button("删除选中", UiAction::DelRange, "删除列表里选中的区间（在列表里按 Delete）"), 6);
  from_preview_row->addStretch();
  auto* layout = column_layout();
  PackColumn ranges(layout);
  ranges.add(range_row, {6, 6, 6, 6});
  ranges.add(from_preview_row, {6, 0, 6, 6});
  ranges.add(ranges_box, {6, 0, 6, 6});
  ranges.finish();
  // A click on a range shows its start.
  QObject::connect(ranges_box, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const int row = ranges_box->row(item);
    // As with the points, the row is the index into range_list, so both must keep the same order.
    // A row outside the vector is ignored.
    if (row >= 0 && std::size_t(row) < rules->range_list.size()) _jump_to_rule(rules->range_list[row].start);
  });
  return group("删时间段", layout);
}

// "运行设置": the run's switches, start and stop, and the rules' edits.
QWidget* App::_build_run_panel() {
  start_btn = _action_button("开始处理", UiAction::Start);
  stop_btn = _action_button("停止", UiAction::Stop);
  // Nothing is running when the window opens. App::stop also checks processing itself, so a stop
  // that arrives without a run has no effect.
  stop_btn->setEnabled(false);
  auto* run_row = new_row();
  run_row->addWidget(_action_button("清空规则", UiAction::ClearRules));
  add_gapped(run_row, start_btn, 8);
  add_gapped(run_row, stop_btn, 8);
  run_row->addStretch();
  auto* edit_row = new_row();
  edit_row->addWidget(_action_button("撤销", UiAction::UndoRules, "撤销上一次规则修改（Ctrl+Z）"));
  add_gapped(edit_row, _action_button("重做", UiAction::RedoRules, "重做（Ctrl+Y 或 Ctrl+Shift+Z）"), 6);
  add_gapped(edit_row, _action_button("保存规则…", UiAction::SaveRules, "把两个规则列表存为文件"), 8);
  add_gapped(edit_row, _action_button("载入规则…", UiAction::LoadRules, "用文件里的规则替换当前规则（可撤销）"), 6);
  add_gapped(edit_row,
             _action_button("复制为命令行", UiAction::CopyCommandLine, "把同样的处理写成 vidprune-cli 命令，复制到剪贴板"),
             6);
  edit_row->addStretch();
  auto* layout = column_layout();
  PackColumn run(layout);
  // The three boxes are made by _switch_box, so changing one also requests a save of the edit in
  // progress.
  run.add(_switch_box("保留音频（删段会重编码为 AAC）", keep_audio), {6, 6, 6, 0});
  run.add(_switch_box("单帧删除时保持原音频（音画会错位）", copy_audio), {6, 2, 6, 0});
  run.add(_switch_box("智能渲染（只重编码切点附近，更快）", smart_render), {6, 2, 6, 0});
  run.add(run_row, {6, 6, 6, 0});
  run.add(edit_row, {6, 6, 6, 6});
  run.finish();
  return group("运行设置", layout);
}

// "处理进度": the bar and its text.
QWidget* App::_build_progress_panel() {
  progress = new QProgressBar;
  // The bar takes whole numbers, so 1000 steps let it move by a tenth of a percent: a value of 425
  // fills 42.5 percent of it.
  progress->setRange(0, 1000);
  progress->setValue(0);
  progress->setTextVisible(false);
  // The bar's own text is off, and this label carries the words instead. _make_parts gives both to
  // BatchRun along with the task table.
  progress_label = label("—");
  auto* layout = column_layout();
  PackColumn column(layout);
  column.add(progress, {8, 8, 8, 6});
  column.add(progress_label, {8, 0, 8, 8});
  column.finish();
  return group("处理进度", layout);
}

// "任务列表": one row per video of a run; a finished row opens its output's folder.
QWidget* App::_build_task_panel() {
  tree = new TaskTable;
  auto* layout = column_layout();
  PackColumn column(layout);
  column.add(tree, {8, 8, 8, 8}, 1);
  column.finish();
  // A double click on a row that has not finished does nothing: _row_output returns an empty
  // string unless the status starts with the done prefix, and open_row_folder then returns.
  QObject::connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row) { open_row_folder(row); });
  // Qt emits customContextMenuRequested only under this policy; without it the row menu would not
  // open.
  tree->setContextMenuPolicy(Qt::CustomContextMenu);
  // For a scrolling view such as this table the position is in viewport coordinates, which is what
  // _row_menu needs for itemAt and for mapping to the screen.
  QObject::connect(tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { _row_menu(at); });
  return group("任务列表", layout);
}

}  // namespace vidprune
