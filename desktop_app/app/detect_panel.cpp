/*
 * Lets the user scan the open video for removable stretches and turn the findings into deletion
 * rules. A run copies the chosen kinds and thresholds into a request, searches on the owned
 * worker, and hands progress and result back to the UI thread. The findings vector is the shared
 * state: table row i shows findings[i] and the review methods index one with the other, so
 * show_findings must follow every change to it. Selecting a row moves the app's preview there.
 * Accepting passes a finding to the app's rule lists and drops its row, while ignoring only drops
 * the row.
 */
#include "desktop_app/app/detect_panel.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "desktop_app/app/app.h"
#include "edit_engine/detect/detect_run.h"
#include "edit_engine/rules/time_text.h"
#include "media_tools/text/text.h"

namespace vidprune {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// The range and decimals come before the value because QDoubleSpinBox clamps and rounds what it is
// given: a value of -50 dB set first would become 0 under the default range.
QDoubleSpinBox* spin_box(double value, double low, double high, double step, int decimals, const char* suffix) {
  auto* box = new QDoubleSpinBox;
  box->setRange(low, high);
  box->setDecimals(decimals);
  box->setSingleStep(step);
  box->setValue(value);
  box->setSuffix(QString::fromUtf8(suffix));
  return box;
}

// One number for a single frame, otherwise both ends: first 120 and last 134 give "120–134".
std::string frame_text(const Finding& f) {
  const std::string first = std::to_string(f.first_frame);
  return f.single_frame() ? first : first + "–" + std::to_string(f.last_frame);
}

std::string time_text(const Finding& f) {
  return f.single_frame() ? format_time(f.start) : format_time(f.start) + " – " + format_time(f.end);
}

}  // namespace

// The labels are string literals, so the pointers stay valid. The return after the switch covers a
// value outside the enumerators.
const char* kind_label(FindingKind kind) {
  switch (kind) {
    case FindingKind::Duplicate: return "重复帧";
    case FindingKind::Frozen: return "画面冻结";
    case FindingKind::Flash: return "闪帧";
    case FindingKind::Black: return "黑帧";
    case FindingKind::Silence: return "静音";
    case FindingKind::Cut: return "镜头切换";
  }
  return "";
}

DetectPanel::DetectPanel(App& app)
    : app_(app), worker_(this, [&app](std::function<void()> body) { app._start_thread(std::move(body)); }) {
  build_ui();
}

void DetectPanel::build_ui() {
  const DetectSettings d;
  // Five kinds side by side would widen the panel: three and two.
  auto* kinds = new QGridLayout;
  int at = 0;
  for (FindingKind k : {FindingKind::Duplicate, FindingKind::Frozen, FindingKind::Flash, FindingKind::Black,
                        FindingKind::Silence, FindingKind::Cut}) {
    auto* box = new QCheckBox(QString::fromUtf8(kind_label(k)));
    box->setChecked(true);
    kind_boxes[k] = box;
    // Fills the grid row by row: the fifth box has at = 4 and lands in row 1, column 1.
    kinds->addWidget(box, at / 3, at % 3);
    ++at;
  }

  duplicate_diff = spin_box(d.duplicate_max_diff, 0.1, 50, 0.1, 1, "");
  frozen_seconds = spin_box(d.frozen_min_seconds, 0.1, 600, 0.1, 1, " 秒");
  flash_jump = spin_box(d.flash_min_jump, 0.5, 255, 0.5, 1, "");
  black_mean = spin_box(d.black_max_mean, 0, 255, 1, 0, "");
  silence_db = spin_box(d.silence_max_db, -120, 0, 1, 0, " dB");
  silence_seconds = spin_box(d.silence_min_seconds, 0.1, 600, 0.1, 1, " 秒");
  auto* thresholds = new QFormLayout;
  thresholds->addRow("重复帧：每块灰度差小于", duplicate_diff);
  thresholds->addRow("画面冻结：至少", frozen_seconds);
  thresholds->addRow("闪帧：与前后帧灰度差至少", flash_jump);
  thresholds->addRow("黑帧：平均亮度不超过", black_mean);
  thresholds->addRow("静音：音量低于", silence_db);
  thresholds->addRow("静音：至少", silence_seconds);

  run_btn = new QPushButton("开始检测");
  stop_btn = new QPushButton("停止");
  stop_btn->setEnabled(false);
  progress = new QProgressBar;
  // The bar counts thousandths, so a reported fraction of 0.25 shows as 250.
  progress->setRange(0, 1000);
  status = new QLabel("—");
  auto* run_row = new QHBoxLayout;
  run_row->addWidget(run_btn);
  run_row->addWidget(stop_btn);
  run_row->addWidget(progress, 1);

  table = new QTableWidget(0, 4);
  table->setHorizontalHeaderLabels({"类型", "时间", "帧号", "评分"});
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->verticalHeader()->hide();
  // The panel is narrow: the time takes what the other columns leave.
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // Must follow the call without a column, which sets the mode of all columns and would overwrite
  // this one.
  table->horizontalHeader()->setSectionResizeMode(COL_TIME, QHeaderView::Stretch);
  table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table->setMinimumHeight(120);

  accept_btn = new QPushButton("接受所选");
  accept_kind_btn = new QPushButton("接受同类全部");
  reject_btn = new QPushButton("忽略所选");
  auto* review_row = new QHBoxLayout;
  review_row->addWidget(accept_btn);
  review_row->addWidget(accept_kind_btn);
  review_row->addWidget(reject_btn);
  review_row->addStretch();

  close_btn = new QPushButton("关闭");
  auto* title_row = new QHBoxLayout;
  title_row->addWidget(new QLabel("<b>检测可删除的帧</b>"));
  title_row->addStretch();
  title_row->addWidget(close_btn);

  // The controls scroll where the pane is lower than they are tall, so that
  // the panel never makes the window taller.
  auto* contents = new QWidget;
  auto* layout = new QVBoxLayout(contents);
  layout->addLayout(kinds);
  layout->addLayout(thresholds);
  layout->addLayout(run_row);
  layout->addWidget(status);
  layout->addWidget(table, 1);
  layout->addLayout(review_row);
  layout->addWidget(new QLabel("F3 / Shift+F3：下一处 / 上一处；Esc：关闭"));
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The contents already have their layout here, as QScrollArea requires. The scroll area then
  // owns them.
  scroll->setWidget(contents);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(6, 0, 0, 0);
  outer->addLayout(title_row);
  outer->addWidget(scroll, 1);
  // Room for the vertical bar is reserved even while it is hidden; since horizontal scrolling is
  // off, controls would otherwise be cut off when it appears. The last 8 includes the left margin
  // of 6. A hint of 340 with a bar of 14 gives 362.
  setFixedWidth(contents->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width() + 8);

  connect(run_btn, &QPushButton::clicked, this, [this] { run(); });
  connect(stop_btn, &QPushButton::clicked, this, [this] { stop(); });
  connect(accept_btn, &QPushButton::clicked, this, [this] { accept_selected(); });
  connect(accept_kind_btn, &QPushButton::clicked, this, [this] { accept_kind(); });
  connect(reject_btn, &QPushButton::clicked, this, [this] { reject_selected(); });
  // Hiding keeps the panel object, so open_detect_panel can find and show the same one again.
  connect(close_btn, &QPushButton::clicked, this, [this] { hide(); });
  // Anywhere in the window while the panel shows.
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] { hide(); });
  connect(table, &QTableWidget::itemSelectionChanged, this, [this] { go_to_selected(); });
  connect(new QShortcut(QKeySequence(Qt::Key_F3), this), &QShortcut::activated, this, [this] { step_finding(1); });
  connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this), &QShortcut::activated, this,
          [this] { step_finding(-1); });
  // Needs the table and the review buttons to exist; with no findings yet, it leaves those buttons
  // disabled.
  show_findings();
}

DetectSettings DetectPanel::settings() const {
  DetectSettings s;
  s.duplicate_max_diff = duplicate_diff->value();
  s.frozen_min_seconds = frozen_seconds->value();
  s.flash_min_jump = flash_jump->value();
  s.black_max_mean = black_mean->value();
  s.silence_max_db = silence_db->value();
  s.silence_min_seconds = silence_seconds->value();
  return s;
}

// The threshold fields stay editable during a run. Changing them affects only the next run,
// because the request holds its own copy.
void DetectPanel::set_running(bool on) {
  run_btn->setEnabled(!on);
  stop_btn->setEnabled(on);
  for (auto& [kind, box] : kind_boxes) box->setEnabled(!on);
}

void DetectPanel::run() {
  if (worker_.busy()) return;
  if (app_.current_path.empty()) {
    app_.show_warning("提示", "请先打开视频。");
    return;
  }
  DetectRequest request{app_.current_path, {}, settings()};
  for (const auto& [kind, box] : kind_boxes)
    if (box->isChecked()) request.kinds.insert(kind);
  // All refusals come before the list is cleared, so a run that cannot begin leaves the earlier
  // findings up for review.
  if (request.kinds.empty()) {
    app_.show_warning("提示", "请至少选择一种检测。");
    return;
  }

  findings.clear();
  show_findings();
  progress->setValue(0);
  status->setText("检测中…");
  set_running(true);
  // `this` is used by the reports alone, which run while the panel lives.
  const auto body = [this, request](const OwnedWorker::Task& task) {
    // Called during the search, off the UI thread, so it must not touch the bar itself; it only
    // posts a report that does.
    const auto on_progress = [this, task](double p) {
      task.report([this, p] { progress->setValue(static_cast<int>(p * 1000)); });
    };
    try {
      std::vector<Finding> found = detect_in_video(request, {on_progress, &task.cancel()});
      // The closure is mutable so that the vector can be moved out of it; from a const closure it
      // would be copied.
      task.finish([this, found = std::move(found)]() mutable { on_done(std::move(found)); });
    } catch (const std::exception& e) {
      // A stop and a real failure both arrive as exceptions; the cancel token tells them apart.
      // The message is copied into the report because e is gone by the time that runs.
      const bool stopped = task.cancel().cancelled();
      task.finish([this, message = std::string(e.what()), stopped] { on_failed(message, stopped); });
    }
  };
  try {
    // The controls are already in their running state, and if no thread starts no report will ever
    // reset them, so the catch does it.
    worker_.start(body);
  } catch (const std::exception& e) {
    set_running(false);
    status->setText("—");
    app_.show_error("检测失败", e.what());
  }
}

// Only asks. The buttons switch back when the worker's final report arrives, and a search that
// completes despite the request still lists its findings through on_done.
void DetectPanel::stop() { worker_.cancel(); }

// Dropping the worker comes first, so that a late result cannot refill the list. Neither on_done
// nor on_failed will then run, so the controls are reset here.
void DetectPanel::forget_findings() {
  worker_.drop();  // its report is dropped
  set_running(false);
  progress->setValue(0);
  status->setText("—");
  findings.clear();
  show_findings();
}

void DetectPanel::on_done(std::vector<Finding> found) {
  set_running(false);
  progress->setValue(1000);
  findings = std::move(found);
  // Marks are counted apart because they are never deleted: 7 findings with 2 cuts report 5 places
  // plus 2 cuts. The size is cast to a signed type before subtracting.
  const auto marks = std::count_if(findings.begin(), findings.end(), [](const Finding& f) { return is_mark(f.kind); });
  const auto deletable = static_cast<std::ptrdiff_t>(findings.size()) - marks;
  std::string text = deletable == 0 ? "未发现可删除的内容" : "发现 " + std::to_string(deletable) + " 处";
  if (marks > 0) text += "，另有 " + std::to_string(marks) + " 处镜头切换（不删除）";
  status->setText(qs(text));
  show_findings();
  // Comes after the rows are rebuilt, since the row must exist. The selection signal is live again
  // here, so the preview jumps to the first finding.
  if (!findings.empty()) select_only(0);
}

void DetectPanel::on_failed(const std::string& message, bool stopped) {
  set_running(false);
  progress->setValue(0);
  if (stopped) {
    status->setText("已停止");
    return;
  }
  // The status line gets a shortened message, the error box the whole of it.
  status->setText(qs(utf8_prefix(message, 120)));
  app_.show_error("检测失败", message);
}

void DetectPanel::show_findings() {
  const QSignalBlocker quiet(table);  // rebuilding the rows moves no preview
  table->setRowCount(static_cast<int>(findings.size()));
  for (std::size_t i = 0; i < findings.size(); ++i) {
    const Finding& f = findings[i];
    const int row = static_cast<int>(i);
    const std::string kind = std::string(kind_label(f.kind)) + (is_mark(f.kind) ? "（不删除）" : "");
    // The table owns its items, and setItem deletes the one it replaces, so rebuilding over old
    // rows does not leak.
    table->setItem(row, COL_KIND, new QTableWidgetItem(qs(kind)));
    table->setItem(row, COL_TIME, new QTableWidgetItem(qs(time_text(f))));
    table->setItem(row, COL_FRAME, new QTableWidgetItem(qs(frame_text(f))));
    table->setItem(row, COL_SCORE, new QTableWidgetItem(qs(format_fixed(f.score, 2))));
  }
  const bool any = !findings.empty();
  accept_btn->setEnabled(any);
  accept_kind_btn->setEnabled(any);
  reject_btn->setEnabled(any);
}

// Sorted because selectedRows promises no order; callers take front() as the topmost selected row.
std::vector<int> DetectPanel::selected_rows() const {
  std::vector<int> rows;
  for (const QModelIndex& index : table->selectionModel()->selectedRows()) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

void DetectPanel::go_to_selected() {
  const std::vector<int> rows = selected_rows();
  if (rows.empty() || app_.current_path.empty()) return;
  const Finding& f = findings[static_cast<std::size_t>(rows.front())];
  // The start travels through the time field, which refresh_preview parses when it is given no
  // explicit time, so the field must be set first.
  app_._set_time_entry(f.start);
  app_.refresh_preview();
}

void DetectPanel::step_finding(int delta) {
  if (findings.empty()) return;
  const std::vector<int> rows = selected_rows();
  const int n = static_cast<int>(findings.size());
  // With nothing selected, stepping forward starts from -1 and reaches row 0, while stepping back
  // starts from n and reaches the last row.
  const int from = rows.empty() ? (delta > 0 ? -1 : n) : rows.front();
  // Wraps both ways. The extra + n is needed because % keeps a negative sign: with n = 5, row 0
  // and delta -1, -1 % 5 is -1, and adding 5 gives row 4.
  select_only(((from + delta) % n + n) % n);
}

void DetectPanel::select_only(int row) {
  // Not selectRow, which widens the selection while Shift is held (Shift+F3).
  const QModelIndex index = table->model()->index(row, 0);
  table->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void DetectPanel::add_rule(const Finding& f) {
  // rules_of decides whether the finding becomes single frames, ranges or both, so both results
  // are added.
  const FindingRules rules = rules_of({f});
  for (double t : rules.frames) app_.rules->add_point(t);
  for (const TimeRange& r : rules.ranges) app_.rules->add_range(r.start, r.end);
}

void DetectPanel::remove_rows(std::vector<int> rows) {
  // Erases from the highest row down, so the indexes still to be erased do not shift. The rows
  // must be distinct and in range.
  std::sort(rows.rbegin(), rows.rend());
  const int next = rows.empty() ? 0 : rows.back();
  for (int row : rows) findings.erase(findings.begin() + row);
  show_findings();
  // The selection moves to whatever now stands at the lowest removed row, or to the last row.
  // Removing rows 1 and 3 of 6 selects row 1, formerly row 2; removing 4 and 5 leaves four rows
  // and selects row 3.
  if (!findings.empty()) select_only(std::min(next, static_cast<int>(findings.size()) - 1));
}

// Cuts are marks to jump to: accepting leaves them in the list and makes no rule.
void DetectPanel::accept_selected() {
  // Rows are collected first and removed together, since erasing inside the loop would shift the
  // remaining indexes.
  std::vector<int> rows;
  for (int row : selected_rows()) {
    if (is_mark(findings[static_cast<std::size_t>(row)].kind)) continue;
    add_rule(findings[static_cast<std::size_t>(row)]);
    rows.push_back(row);
  }
  if (!rows.empty()) remove_rows(rows);
}

void DetectPanel::accept_kind() {
  const std::vector<int> selected = selected_rows();
  if (selected.empty()) return;
  // With several kinds selected, the topmost row decides which kind is accepted.
  const FindingKind kind = findings[static_cast<std::size_t>(selected.front())].kind;
  if (is_mark(kind)) return;
  std::vector<int> rows;
  for (std::size_t i = 0; i < findings.size(); ++i)
    if (findings[i].kind == kind) {
      add_rule(findings[i]);
      rows.push_back(static_cast<int>(i));
    }
  remove_rows(rows);
}

// Makes no rule. Cuts are not skipped here, so this is how they leave the list.
void DetectPanel::reject_selected() { remove_rows(selected_rows()); }

void open_detect_panel(App& app) {
  if (app.current_path.empty()) {
    app.show_warning("提示", "请先打开视频。");
    return;
  }
  // Keeps one panel per window: addWidget puts a new panel into the app's widget tree, where
  // findChild meets it on the next call.
  auto* panel = app.findChild<DetectPanel*>();
  if (!panel) {
    panel = new DetectPanel(app);
    app.beside_preview->addWidget(panel);
  }
  panel->show();
}

}  // namespace vidprune
