// The main window's widgets, their layout and what each control calls.
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>


#include "desktop_app/app/app.h"
#include "desktop_app/app/detect_panel.h"
#include "desktop_app/app/timeline_panel.h"
#include "desktop_app/widgets/file_drop.h"
#include "desktop_app/widgets/lines_list_box.h"
#include "desktop_app/widgets/pack_layout.h"
#include "desktop_app/widgets/preview_box.h"
#include "desktop_app/widgets/seconds_slider.h"
#include "desktop_app/widgets/shortcut_keys.h"
#include "desktop_app/widgets/spare_share_column.h"
#include "desktop_app/widgets/task_table.h"
#include "desktop_app/widgets/weighted_splitter.h"
#include "media_tools/text/text.h"

namespace vidprune {
namespace {

const QMargins STANDARD(8, 6, 8, 6);
constexpr int LIST_LINES = 8;

// An entry as wide as `chars` average characters of its font.
void set_width_chars(QLineEdit* entry, int chars, bool stretchable = false) {
  QStyleOptionFrame option;
  option.initFrom(entry);
  option.lineWidth = entry->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, entry);
  const QFontMetrics fm = entry->fontMetrics();
  const QSize text(chars * fm.averageCharWidth(), fm.height());
  const int width = entry->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, entry).width();
  if (stretchable)
    entry->setMinimumWidth(width);
  else
    entry->setFixedWidth(width);
}

QFont header_font(QFont font) {
  // Windows' UI font for Chinese; elsewhere the system's Chinese font.
  font.setFamilies({"Microsoft YaHei UI", "WenQuanYi Micro Hei", "Noto Sans CJK SC"});
  font.setPointSize(10);
  font.setBold(true);
  return font;
}

QGroupBox* group(const char* title, QLayout* contents) {
  auto* box = new QGroupBox(QString::fromUtf8(title));
  box->setLayout(contents);
  return box;
}

QVBoxLayout* column_layout(QMargins margins = {}) {
  auto* layout = new QVBoxLayout;
  layout->setContentsMargins(margins);
  return layout;
}

QListWidget* new_list_box() {
  auto* box = new LinesListBox(LIST_LINES);
  box->setSelectionMode(QAbstractItemView::ExtendedSelection);
  return box;
}

}  // namespace

void App::_build_ui() {
  const auto button = [this](const char* text, UiAction action) {
    auto* b = new QPushButton(QString::fromUtf8(text));
    QObject::connect(b, &QPushButton::clicked, this, [this, action] { _invoke(action); });
    return b;
  };
  const auto label = [](const char* text) { return new QLabel(QString::fromUtf8(text)); };
  const auto keyed = [&button](const char* text, UiAction action, const char* tip) {
    QPushButton* b = button(text, action);
    b->setToolTip(QString::fromUtf8(tip));
    return b;
  };

  // "当前视频": name and facts of the loaded video.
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
  header->addWidget(button("打开视频…", UiAction::AddOneFile), 0, 1, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
  auto* detect_btn = new QPushButton("检测…");
  QObject::connect(detect_btn, &QPushButton::clicked, this, [this] { open_detect_panel(*this); });
  header->addWidget(detect_btn, 0, 2, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
  header->setColumnStretch(0, 1);

  // "输入与输出": the output folder.
  out_entry = new QLineEdit;
  set_width_chars(out_entry, 90, true);
  bind(out_dir, out_entry);
  auto* io = new QGridLayout;
  io->setContentsMargins(STANDARD);
  io->setHorizontalSpacing(2 * STANDARD.left());
  io->addWidget(label("输出目录"), 0, 0, Qt::AlignRight | Qt::AlignVCenter);
  io->addWidget(out_entry, 0, 1);
  io->addWidget(button("选择…", UiAction::ChooseOut), 0, 2);
  io->addWidget(button("打开输出目录", UiAction::OpenOutputFolder), 0, 3);
  io->setColumnStretch(1, 1);

  // Left pane, "预览 / 定位".
  preview_box = new PreviewBox;
  preview_label = preview_box->label();
  preview_label->setText("将视频拖入这里或点击上方“打开视频…”");

  time_entry = new QLineEdit;
  set_width_chars(time_entry, 16);
  auto* time_row = new_row();
  time_row->addWidget(label("时间"));
  add_gapped(time_row, time_entry, 6, 10);
  frame_label = new QLabel;
  // Room for long videos' numbers, so that the buttons after it stay put.
  frame_label->setMinimumWidth(frame_label->fontMetrics().horizontalAdvance("第 0000000 帧"));
  add_gapped(time_row, frame_label, 0, 10);
  add_gapped(time_row, keyed("刷新", UiAction::RefreshPreview, "显示输入的时间（空格；在时间框里按回车）"), 0);
  add_gapped(time_row, button("独立预览", UiAction::OpenPreviewWindow), 8);
  add_gapped(time_row, button("外部预览(ffplay)", UiAction::OpenFfplay), 8);
  time_row->addStretch();

  slider = new SecondsSlider;
  slider->set_seconds_range(0.0, 1.0);
  slider->set_seconds(0.0);
  QObject::connect(slider, &SecondsSlider::moved, this, [this] { _invoke(UiAction::SliderMoved); });
  QObject::connect(slider, &SecondsSlider::released, this, [this] { _invoke(UiAction::SliderReleased); });

  auto* drag_box = new QCheckBox("拖动即刷新预览");
  bind(drag_preview, drag_box);
  auto* auto_point_box = new QCheckBox("松开滑块自动添加时间点");
  bind(auto_point_on_drag, auto_point_box);
  auto* step_row = new_row();
  step_row->addWidget(keyed("-1帧", UiAction::NudgeFrameBack, "后退一帧（←）"));
  add_gapped(step_row, keyed("+1帧", UiAction::NudgeFrameForward, "前进一帧（→）"), 6);
  add_gapped(step_row, keyed("-0.1秒", UiAction::NudgeTimeBack, "后退 0.1 秒（↓）"), 12);
  add_gapped(step_row, keyed("+0.1秒", UiAction::NudgeTimeForward, "前进 0.1 秒（↑）"), 6);
  add_gapped(step_row, drag_box, 18);
  add_gapped(step_row, auto_point_box, 10);
  step_row->addStretch();

  auto* hint = label("支持输入：12.34 / mm:ss / hh:mm:ss.ms");
  QPalette hint_palette = hint->palette();
  hint_palette.setColor(QPalette::WindowText, QColor("#666666"));
  hint->setPalette(hint_palette);

  auto* left_layout = column_layout();
  PackColumn left(left_layout);
  left.add(preview_box, {8, 8, 8, 6}, 1);
  left.add(time_row, {8, 0, 8, 4});
  left.add(slider, {8, 0, 8, 6});
  timeline_panel = new TimelinePanel(*this);
  left.add(timeline_panel, {8, 0, 8, 6});
  left.add(step_row, {8, 0, 8, 6});
  left.add(hint, {10, 0, 10, 8});
  left.finish();
  auto* left_pane = group("预览 / 定位", left_layout);

  // Right pane: four panels in a panel that scrolls vertically only.
  point_entry = new QLineEdit;
  set_width_chars(point_entry, 18);
  points_box = new_list_box();
  auto* point_row = new_row();
  point_row->addWidget(point_entry);
  add_gapped(point_row, keyed("添加时间点", UiAction::AddPoint, "添加输入的时间（在输入框里按回车）"), 6);
  add_gapped(point_row, keyed("用当前预览时间添加", UiAction::AddPointFromPreview, "把当前帧加为删单帧规则（M）"), 6);
  add_gapped(point_row, keyed("删除选中", UiAction::DelPoint, "删除列表里选中的时间点（在列表里按 Delete）"), 6);
  point_row->addStretch();
  auto* points_layout = column_layout();
  PackColumn points(points_layout);
  points.add(point_row, {6, 6, 6, 6});
  points.add(points_box, {6, 0, 6, 6});
  points.finish();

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
  range_row->addWidget(keyed("添加区间", UiAction::AddRange, "添加输入的区间（在开始或结束框里按回车）"));
  range_row->addStretch();
  auto* range_from_preview_row = new_row();
  range_from_preview_row->addWidget(
      keyed("用当前→设开始", UiAction::SetRangeStartFromPreview, "用当前帧作区间的开始（I）"));
  add_gapped(range_from_preview_row,
             keyed("用当前→设结束", UiAction::SetRangeEndFromPreview, "用当前帧作区间的结束（O）"), 6);
  add_gapped(range_from_preview_row,
             keyed("删除选中", UiAction::DelRange, "删除列表里选中的区间（在列表里按 Delete）"), 6);
  range_from_preview_row->addStretch();
  auto* ranges_layout = column_layout();
  PackColumn ranges(ranges_layout);
  ranges.add(range_row, {6, 6, 6, 6});
  ranges.add(range_from_preview_row, {6, 0, 6, 6});
  ranges.add(ranges_box, {6, 0, 6, 6});
  ranges.finish();

  auto* keep_audio_box = new QCheckBox("保留音频（删段会重编码为 AAC）");
  bind(keep_audio, keep_audio_box);
  auto* copy_audio_box = new QCheckBox("单帧删除时保持原音频（音画会错位）");
  bind(copy_audio, copy_audio_box);
  auto* smart_render_box = new QCheckBox("智能渲染（只重编码切点附近，更快）");
  bind(smart_render, smart_render_box);
  start_btn = button("开始处理", UiAction::Start);
  stop_btn = button("停止", UiAction::Stop);
  stop_btn->setEnabled(false);
  auto* run_row = new_row();
  run_row->addWidget(button("清空规则", UiAction::ClearRules));
  add_gapped(run_row, start_btn, 8);
  add_gapped(run_row, stop_btn, 8);
  run_row->addStretch();
  auto* edit_row = new_row();
  edit_row->addWidget(keyed("撤销", UiAction::UndoRules, "撤销上一次规则修改（Ctrl+Z）"));
  add_gapped(edit_row, keyed("重做", UiAction::RedoRules, "重做（Ctrl+Y 或 Ctrl+Shift+Z）"), 6);
  add_gapped(edit_row, keyed("保存规则…", UiAction::SaveRules, "把两个规则列表存为文件"), 8);
  add_gapped(edit_row, keyed("载入规则…", UiAction::LoadRules, "用文件里的规则替换当前规则（可撤销）"), 6);
  add_gapped(edit_row, keyed("复制为命令行", UiAction::CopyCommandLine, "把同样的处理写成 vidprune-cli 命令，复制到剪贴板"), 6);
  edit_row->addStretch();
  auto* run_layout = column_layout();
  PackColumn run(run_layout);
  run.add(keep_audio_box, {6, 6, 6, 0});
  run.add(copy_audio_box, {6, 2, 6, 0});
  run.add(smart_render_box, {6, 2, 6, 0});
  run.add(run_row, {6, 6, 6, 0});
  run.add(edit_row, {6, 6, 6, 6});
  run.finish();

  progress = new QProgressBar;
  progress->setRange(0, 1000);
  progress->setValue(0);
  progress->setTextVisible(false);
  progress_label = label("—");
  auto* progress_layout = column_layout();
  PackColumn progress_column(progress_layout);
  progress_column.add(progress, {8, 8, 8, 6});
  progress_column.add(progress_label, {8, 0, 8, 8});
  progress_column.finish();

  right_panel = new QWidget;
  // As wide as the view, never wider: the panel scrolls vertically only.
  right_panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* panel_layout = column_layout({2, 2, 2, 2});
  PackColumn panel(panel_layout);
  panel.add(group("删单帧（时间点）", points_layout), {0, 0, 0, 10});
  panel.add(group("删时间段", ranges_layout), {0, 0, 0, 10});
  panel.add(group("运行设置", run_layout), {0, 0, 0, 10});
  panel.finish();
  panel_layout->addStretch();
  right_panel->setLayout(panel_layout);

  right_canvas = new QScrollArea;
  right_canvas->setFrameShape(QFrame::NoFrame);
  right_canvas->setWidgetResizable(true);
  right_canvas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  right_canvas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  right_canvas->setWidget(right_panel);
  // The divider stops where the panel's rows would no longer fit.
  right_canvas->setMinimumWidth(right_panel->minimumSizeHint().width() +
                                right_canvas->verticalScrollBar()->sizeHint().width());

  // The progress stays in view below the scrolling panels.
  auto* right_pane = new QWidget;
  auto* right_layout = column_layout();
  PackColumn right_column(right_layout);
  right_column.add(right_canvas, {}, 1);
  right_column.add(group("处理进度", progress_layout), {2, 4, 2, 0});
  right_column.finish();
  right_pane->setLayout(right_layout);

  auto* split = new WeightedSplitter({3, 2});
  split->addWidget(left_pane);
  split->addWidget(right_pane);

  // "任务列表".
  tree = new TaskTable;
  auto* tree_layout = column_layout();
  PackColumn tree_column(tree_layout);
  tree_column.add(tree, {8, 8, 8, 8}, 1);
  tree_column.finish();
  auto* tree_frame = group("任务列表", tree_layout);

  // The split pane and the task table share the spare height equally.
  auto* work_area = new QWidget;
  auto* work_layout = new SpareShareColumn(work_area);
  work_layout->setContentsMargins(0, 0, 0, 0);
  work_layout->setSpacing(2 * STANDARD.top());
  work_layout->add_widget(split, 1);
  work_layout->add_widget(tree_frame, 1);

  auto* outer = new QWidget;
  auto* outer_layout = column_layout({8, 8, 8, 8});
  PackColumn window(outer_layout);
  window.add(group("当前视频", header), STANDARD);
  window.add(group("输入与输出", io), STANDARD);
  window.add(work_area, STANDARD, 1);
  window.finish();
  outer->setLayout(outer_layout);
  setCentralWidget(outer);

  right_canvas->setFocusPolicy(Qt::NoFocus);  // the panel scrolls by its bar; the arrows step
  new ShortcutKeys(this, [this](UiAction action) { _invoke(action); },
                   {.on_enter = {{time_entry, UiAction::RefreshPreview},
                                 {point_entry, UiAction::AddPoint},
                                 {range_start, UiAction::AddRange},
                                 {range_end, UiAction::AddRange}},
                    .on_delete = {{points_box, UiAction::DelPoint}, {ranges_box, UiAction::DelRange}}});

  // The parts that do the work, on their widgets.
  preview = std::make_unique<PreviewController>(preview_label, [this] { _sync_popup_preview(); });
  rules = std::make_unique<RuleLists>(
      points_box, ranges_box, slider, [this] { return current_dur; },
      [this]() -> const FrameTimeline& { return timeline; }, [this] { _save_edit(); });
  timeline_panel->show_rule_changes();
  batch = std::make_unique<BatchRun>(
      BatchView{tree, progress, progress_label},
      BatchSource{
          .settings = [this] {
            return VideoSettings{trim_unicode_space(out_dir.get()), keep_audio.get(), copy_audio.get(),
                                 smart_render.get()};
          },
          .ranges = [this] { return rules->range_list; },
          .frames = [this] { return rules->frame_points; },
      },
      [this](std::function<void()> body) { _start_thread(std::move(body)); },
      [this] { _on_run_ended(); });

  // A click on a rule shows its frame (a range's start).
  QObject::connect(points_box, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const int row = points_box->row(item);
    if (row >= 0 && std::size_t(row) < rules->frame_points.size()) _jump_to_rule(rules->frame_points[row]);
  });
  QObject::connect(ranges_box, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const int row = ranges_box->row(item);
    if (row >= 0 && std::size_t(row) < rules->range_list.size()) _jump_to_rule(rules->range_list[row].start);
  });

  // A finished row opens its output's folder.
  QObject::connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row) { open_row_folder(row); });
  tree->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QTreeWidgetItem* row = tree->itemAt(at);
    if (_row_output(row).empty()) return;
    QMenu menu;
    menu.addAction("打开所在文件夹", this, [this, row] { open_row_folder(row); });
    menu.exec(tree->viewport()->mapToGlobal(at));
  });

  // The edit in progress is saved on every change of what it holds.
  QObject::connect(out_entry, &QLineEdit::textChanged, this, [this] { _save_edit(); });
  for (QCheckBox* box : {drag_box, auto_point_box, keep_audio_box, copy_audio_box, smart_render_box})
    QObject::connect(box, &QCheckBox::toggled, this, [this] { _save_edit(); });

  // Dropped files: a video onto the preview, a folder onto the output entry.
  const auto on_video = [this](const std::vector<std::string>& paths) { _on_drop_video(paths); };
  accept_file_drops(preview_box, &App::_split_drop_paths, on_video);
  accept_file_drops(preview_label, &App::_split_drop_paths, on_video);
  accept_file_drops(out_entry, &App::_split_drop_paths,
                    [this](const std::vector<std::string>& paths) { _on_drop_outdir(paths); });
}

}  // namespace vidprune
