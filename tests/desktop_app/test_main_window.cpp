// The main window as a fresh start shows it, how it shares space when it is
// resized, its bound fields, and the keys it reacts to.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <memory>

#include "desktop_app/widgets/preview_box.h"
#include "desktop_app/widgets/seconds_slider.h"
#include "desktop_app/widgets/task_table.h"
#include "recording_app.h"

using vidprune::App;
using vidprune::UiAction;
using vidprune::testing::RecordingApp;

// Builds the real main window through RecordingApp and checks it from outside: texts, sizes, bound
// fields, and the list of actions that keys and clicks leave in `invoked`. Tests that only read
// state construct the window without showing it, while those that depend on layout, focus or typed
// and clicked input go through `show_app` first. The window lives in the shared `app` member and
// is dropped by `cleanup`, so no test sees what another left behind. Functions ending in `_data`
// fill the rows that the function of the same name then fetches one at a time. The metatype
// declarations let action lists travel through those rows as a column type.
Q_DECLARE_METATYPE(UiAction)
Q_DECLARE_METATYPE(std::vector<UiAction>)

namespace {

// Matches the whole text exactly and returns the first hit, or null when there is none. The test
// of all the controls turns that null into a failure that names the missing text, so a renamed
// button shows up there by its label.
QPushButton* find_button(QWidget* root, const QString& text) {
  for (QPushButton* b : root->findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

QCheckBox* find_check_box(QWidget* root, const QString& text) {
  for (QCheckBox* b : root->findChildren<QCheckBox*>())
    if (b->text() == text) return b;
  return nullptr;
}

QWidget* find_group(QWidget* root, const QString& title) {
  for (QGroupBox* g : root->findChildren<QGroupBox*>())
    if (g->title() == title) return g;
  return nullptr;
}

// Resizes the window and lets the layouts settle.
void resize_to(QWidget* w, int width, int height) {
  // Resizing can post layout requests, and handling those can post further ones for nested
  // widgets. The second pass picks up what the first may leave queued, so that sizes read
  // afterwards are final.
  w->resize(width, height);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
}

}  // namespace

// Qt Test runs the private slots as tests in the order they are declared. `show_app` sits outside
// that section so that it stays a helper and is not run as a test itself.
class MainWindowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<RecordingApp> app;

  // Focus, typed keys and settled geometry need a window that is really on screen and active; one
  // that was only constructed has no final layout to measure.
  void show_app() {
    app = std::make_unique<RecordingApp>();
    vidprune::testing::show_active(app.get());
  }

 private slots:
  // Runs after every test and after every data row, also when a failed check has returned early,
  // so the next one can't meet a leftover window holding the focus.
  void cleanup() { app.reset(); }

  void default_out_dir_data() {
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("expected");
    // The result is the folder, one separator and `output_edit`. A folder that already ends in a
    // separator gets no second one, so "/srv/" gives "/srv/output_edit", and an empty folder gives
    // a relative name with no leading slash.
    QTest::newRow("folder") << "/home/u/clips" << "/home/u/clips/output_edit";
    QTest::newRow("root keeps its one separator") << "/" << "/output_edit";
    QTest::newRow("trailing separator") << "/srv/" << "/srv/output_edit";
    QTest::newRow("unknown folder") << "" << "output_edit";
  }
  void default_out_dir() {
    QFETCH(QString, dir);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(vidprune::default_out_dir(dir.toStdString())), expected);
  }

  void fresh_window() {
    QTemporaryDir cwd;
    const QString before = QDir::currentPath();
    // The default output folder follows the directory that is current while the window is
    // constructed, so the switch surrounds just that step. It is undone before the first check
    // because a failing check returns at once and would leave the whole process in a directory
    // that is about to be deleted.
    QDir::setCurrent(cwd.path());
    app = std::make_unique<RecordingApp>();
    QDir::setCurrent(before);

    // The temporary path may run through a symbolic link, while the current directory is reported
    // resolved. Comparing with the canonical path keeps the two spellings equal.
    const QString expected_out = QDir(cwd.path()).canonicalPath() + "/output_edit";
    QCOMPARE(QString::fromStdString(app->out_dir.get()), expected_out);
    QCOMPARE(app->out_entry->text(), expected_out);

    // The fixed part is nine characters plus two blanks, which makes 11. The next check asks only
    // that something follows, so that the rest of the title may change freely.
    QCOMPARE(app->windowTitle().left(11), QString("视频删帧/删段工具  "));
    QVERIFY(app->windowTitle().size() > 11);
    QCOMPARE(app->size(), QSize(1380, 900));
    QCOMPARE(app->minimumSize(), QSize(1200, 760));

    // Header, preview and entries.
    const auto labels = app->findChildren<QLabel*>();
    // Labels are looked up by their text among all children, so the check holds wherever the
    // layout places them.
    const auto has_label = [&](const QString& text) {
      return std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == text; });
    };
    QVERIFY(has_label("未载入视频"));
    QVERIFY(has_label("时长：—    帧率：—"));
    QVERIFY(has_label("支持输入：12.34 / mm:ss / hh:mm:ss.ms"));
    QCOMPARE(app->preview_label->text(), QString("将视频拖入这里或点击上方“打开视频…”"));
    QVERIFY(app->preview_label->pixmap().isNull());
    for (QLineEdit* e : {app->time_entry, app->point_entry, app->range_start, app->range_end})
      QVERIFY(e->text().isEmpty());
    QCOMPARE(app->slider->seconds(), 0.0);
    // With no video loaded the slider still spans one second, so its range is never empty.
    QCOMPARE(app->slider->maximum_seconds(), 1.0);
    QCOMPARE(app->slider->minimum(), 0);

    // Lists, table and progress.
    QCOMPARE(app->points_box->count(), 0);
    QCOMPARE(app->ranges_box->count(), 0);
    QCOMPARE(app->points_box->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(app->ranges_box->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(app->tree->topLevelItemCount(), 0);
    QCOMPARE(app->tree->columnCount(), 4);
    const QStringList headings = {"文件", "操作", "参数", "状态"};
    // Only three widths are listed because the fourth column has no fixed one: it takes what the
    // others leave, which has a test of its own further down.
    const int widths[] = {420, 120, 160};
    for (int c = 0; c < 4; ++c) QCOMPARE(app->tree->headerItem()->text(c), headings[c]);
    for (int c = 0; c < 3; ++c) QCOMPARE(app->tree->columnWidth(c), widths[c]);
    QVERIFY(!app->tree->rootIsDecorated());
    QCOMPARE(app->progress->minimum(), 0);
    QCOMPARE(app->progress->maximum(), 1000);
    QCOMPARE(app->progress->value(), 0);
    QCOMPARE(app->progress_label->text(), QString("—"));

    // Buttons and check boxes.
    QVERIFY(app->start_btn->isEnabled());
    QCOMPARE(app->start_btn->text(), QString("开始处理"));
    QVERIFY(!app->stop_btn->isEnabled());
    QCOMPARE(app->stop_btn->text(), QString("停止"));
    QVERIFY(find_check_box(app.get(), "保留音频（删段会重编码为 AAC）")->isChecked());
    QVERIFY(find_check_box(app.get(), "智能渲染（只重编码切点附近，更快）")->isChecked());
    QVERIFY(!find_check_box(app.get(), "拖动即刷新预览")->isChecked());
    QVERIFY(!find_check_box(app.get(), "松开滑块自动添加时间点")->isChecked());

    // Fields that no widget shows.
    QVERIFY(app->inputs.empty());
    QVERIFY(!app->processing);
    QVERIFY(!app->batch->stop_requested.cancelled());
    QCOMPARE(app->batch->stop_requested.subscribed(), std::size_t{0});  // no ffmpeg left running
    QVERIFY(!app->_pv_win);
    QCOMPARE(app->_pv_status_var.get(), std::string("未打开独立预览"));
    QCOMPARE(app->_pv_zoom_var.get(), std::string("适应窗口"));
    QVERIFY(app->_pv_fit_smaller_only.get());
    QVERIFY(!app->preview->_last_im() && app->preview_label->pixmap().isNull());
    QVERIFY(!app->_slider_updating && !app->preview->scheduled());
    QCOMPARE(app->preview->_preview_seq(), 0);
    QVERIFY(app->rules->frame_points.empty() && app->rules->range_list.empty());
    QVERIFY(app->current_path.empty());
    QCOMPARE(app->current_dur, 0.0);
    // The field starts at 25 although the header shows a dash for the frame rate, so a maintainer
    // can't take a non-zero rate as a sign that a video is loaded.
    QCOMPARE(app->current_fps, 25.0);
    QCOMPARE(app->cur_sec, 0.0);
  }

  // Child widgets exist as soon as the window is constructed, so this one needs no visible window.
  // The text is passed as the failure message too, which tells which control is missing.
  void every_control_is_there_with_its_text() {
    app = std::make_unique<RecordingApp>();
    for (const char* text : {"打开视频…", "选择…", "打开输出目录", "刷新", "独立预览", "外部预览(ffplay)",
                             "-1帧", "+1帧", "-0.1秒", "+0.1秒", "添加时间点", "用当前预览时间添加",
                             "添加区间", "用当前→设开始", "用当前→设结束", "清空规则"})
      QVERIFY2(find_button(app.get(), text), text);
    for (const char* title : {"当前视频", "输入与输出", "预览 / 定位", "删单帧（时间点）", "删时间段",
                              "运行设置", "处理进度", "任务列表"})
      QVERIFY2(find_group(app.get(), title), title);
  }

  void bound_fields_follow_both_ways() {
    show_app();
    app->out_dir.set("/tmp/elsewhere");
    QCOMPARE(app->out_entry->text(), QString("/tmp/elsewhere"));
    app->out_entry->setFocus();
    // Setting the field left the caret at the end of the entry, so the typed "/x" is appended and
    // the field reads "/tmp/elsewhere/x".
    QTest::keyClicks(app->out_entry, "/x");
    QCOMPARE(app->out_dir.get(), std::string("/tmp/elsewhere/x"));

    QCheckBox* keep = find_check_box(app.get(), "保留音频（删段会重编码为 AAC）");
    // A check box can be stretched wider than its indicator and text, and a click in the empty
    // part does nothing. Six pixels from the left at half height lands on the indicator whatever
    // the width.
    QTest::mouseClick(keep, Qt::LeftButton, {}, QPoint(6, keep->height() / 2));
    QVERIFY(!app->keep_audio.get());
    QCheckBox* copy = find_check_box(app.get(), "单帧删除时保持原音频（音画会错位）");
    QVERIFY(!copy->isChecked());
    QTest::mouseClick(copy, Qt::LeftButton, {}, QPoint(6, copy->height() / 2));
    QVERIFY(app->copy_audio.get());
    QCheckBox* smart = find_check_box(app.get(), "智能渲染（只重编码切点附近，更快）");
    QVERIFY(smart->isChecked());  // on by default
    QTest::mouseClick(smart, Qt::LeftButton, {}, QPoint(6, smart->height() / 2));
    QVERIFY(!app->smart_render.get());
    // This goes the other way, from field to widget, without a click.
    app->drag_preview.set(true);
    QVERIFY(find_check_box(app.get(), "拖动即刷新预览")->isChecked());

    app->file_name_var.set("片段.mp4");
    const auto labels = app->findChildren<QLabel*>();
    QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "片段.mp4"; }));
  }

  void processing_state_switches_the_buttons() {
    app = std::make_unique<RecordingApp>();
    // The state is switched directly, so no job has to run. Exactly one of the two buttons is
    // enabled in either state.
    app->_set_processing_state(true);
    QVERIFY(app->processing);
    QVERIFY(!app->start_btn->isEnabled() && app->stop_btn->isEnabled());
    app->_set_processing_state(false);
    QVERIFY(!app->processing);
    QVERIFY(app->start_btn->isEnabled() && !app->stop_btn->isEnabled());
  }

  void widening_shares_three_to_two() {
    show_app();
    auto* split = app->findChild<QSplitter*>();
    const QList<int> before = split->sizes();
    resize_to(app.get(), 1580, 900);
    QList<int> after = split->sizes();
    // The window grew by 200 pixels, which split 3:2 gives 120 to the left pane and 80 to the
    // right.
    QCOMPARE(after[0] - before[0], 120);
    QCOMPARE(after[1] - before[1], 80);

    // Also after the user has moved the divider away from the 3:2 split.
    split->setSizes({after[0] + 150, after[1] - 150});
    // The sizes are read back instead of computed, because the splitter may limit the requested
    // move to keep a pane at its minimum. The next 200 pixels must again split into 120 and 80, so
    // it is the growth that is shared 3:2, not the total width.
    const QList<int> dragged = split->sizes();
    resize_to(app.get(), 1780, 900);
    after = split->sizes();
    QCOMPARE(after[0] - dragged[0], 120);
    QCOMPARE(after[1] - dragged[1], 80);
  }

  void taller_window_shares_spare_height_equally() {
    show_app();
    QWidget* split = app->findChild<QSplitter*>();
    QWidget* tasks = find_group(app.get(), "任务列表");
    // The baseline is taken at a height well above the opening 900. From there 200 more pixels
    // must give 100 to the splitter and 100 to the task group.
    resize_to(app.get(), 1380, 1300);
    const int split_before = split->height();
    const int tasks_before = tasks->height();
    const int preview_before = app->preview_box->height();
    resize_to(app.get(), 1380, 1500);
    QCOMPARE(split->height() - split_before, 100);
    QCOMPARE(tasks->height() - tasks_before, 100);
    QCOMPARE(app->preview_box->height() - preview_before, 100);  // all of the left pane's share
  }

  void preview_box_ignores_its_picture() {
    show_app();
    const QRect before = app->preview_box->geometry();
    // The picture is larger than the box in both directions. A plain label would report the
    // pixmap's size as its own hint and push the layout, and perhaps the window, outward; the box
    // has to keep its hint of 760 by 430 and its place.
    QPixmap big(1920, 1080);
    big.fill(Qt::darkGreen);
    app->preview_label->setPixmap(big);
    QCoreApplication::processEvents();
    QCOMPARE(app->preview_box->sizeHint(), QSize(760, 430));
    QCOMPARE(app->preview_box->geometry(), before);
    QCOMPARE(app->size(), QSize(1380, 900));
  }

  void right_panel_spans_the_view_and_scrolls_vertically() {
    show_app();
    for (const QSize size : {QSize(1380, 900), QSize(1800, 1000), QSize(1200, 760)}) {
      resize_to(app.get(), size.width(), size.height());
      // Equal widths mean that the panel neither leaves a gap nor runs past the view, and the zero
      // maximum on the next line means there is nothing to scroll sideways.
      QCOMPARE(app->right_panel->width(), app->right_canvas->viewport()->width());
      QCOMPARE(app->right_canvas->horizontalScrollBar()->maximum(), 0);
      // Its rows still fit: the divider stops before they would overlap.
      QVERIFY(app->right_panel->width() >= app->right_panel->minimumSizeHint().width());
    }
    // Lower than any screen would make it, the panel does not fit even with
    // shortened lists: the bar covers exactly the rest.
    app->setMinimumSize(0, 0);
    // Without lifting the window's minimum first, the height would stop at 760 instead of 500.
    resize_to(app.get(), 1200, 500);
    QScrollBar* bar = app->right_canvas->verticalScrollBar();
    // A scroll bar's maximum is the content height less the view height: a panel of 700 in a view
    // of 450 would give 250. The check that this is positive comes first, since otherwise the
    // comparison could hold with nothing hidden.
    const int hidden = app->right_panel->height() - app->right_canvas->viewport()->height();
    QVERIFY(hidden > 0);
    QCOMPARE(bar->maximum(), hidden);
    // The same window grows again, which shows that the bar goes away once everything fits.
    resize_to(app.get(), 1380, 1800);
    QCOMPARE(bar->maximum(), 0);
  }

  // The lists give lines (at most half) before the progress would leave the view.
  void progress_shows_without_scrolling_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("list_lines");  // 0: somewhere between half and all eight
    QTest::newRow("default size") << QSize(1380, 900) << 0;
    QTest::newRow("tall") << QSize(1380, 1300) << 8;
  }
  void progress_shows_without_scrolling() {
    QFETCH(QSize, window);
    QFETCH(int, list_lines);
    show_app();
    // The label gets a realistic text before the resize, so its height counts in the layout being
    // measured.
    app->progress_label->setText("删时间段处理中…100.0%");
    resize_to(app.get(), window.width(), window.height());
    QCOMPARE(app->right_canvas->verticalScrollBar()->maximum(), 0);
    for (QWidget* w : {static_cast<QWidget*>(app->progress), static_cast<QWidget*>(app->progress_label)}) {
      // The visible region is clipped by the parents, so it equals the widget's own rectangle only
      // when no part is cut off.
      QCOMPARE(w->visibleRegion().boundingRect(), w->rect());  // wholly shown, below the scrolling panels
      QVERIFY(w->height() >= w->sizeHint().height());
    }
    // Each list needs one row, because the row height is asked of row 0 and an empty list answers
    // -1, which would make the line count meaningless.
    app->rules->frame_points = {1.0};
    app->rules->_refresh_points_box();
    app->rules->range_list = {{1.0, 2.0}};
    app->rules->_refresh_ranges_box();
    for (QListWidget* box : {app->points_box, app->ranges_box}) {
      // The frame is taken off at top and bottom, and the integer division drops a partly shown
      // line. With a frame of 1, a height of 146 and rows of 18, (146 - 2) / 18 gives 8.
      const int lines = (box->height() - 2 * box->frameWidth()) / box->sizeHintForRow(0);
      if (list_lines) QCOMPARE(lines, list_lines);
      else QVERIFY(lines >= 4 && lines <= 8);
    }
  }

  void last_task_column_takes_the_rest_of_the_width() {
    show_app();
    for (const int width : {1380, 1200, 1780}) {
      resize_to(app.get(), width, 900);
      QCOMPARE(app->tree->columnWidth(0), 420);
      QCOMPARE(app->tree->columnWidth(1), 120);
      QCOMPARE(app->tree->columnWidth(2), 160);
      // The three fixed columns add up to 420 + 120 + 160 = 700. The viewport is used, not the
      // table's outer width, because frame and scroll bar take no part in the columns.
      QCOMPARE(app->tree->columnWidth(3), app->tree->viewport()->width() - 700);
    }
  }

  void task_cells_tell_their_full_text_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("full_text");
    QTest::addColumn<QString>("tooltip");
    const QString done = "完成 → /视频/很长的文件夹名/示例视频_30s_删时间段_删单帧.mp4";
    // An empty full text makes the tooltip repeat the cell's own text. The second row has a fuller
    // text with a line break: the cell keeps the short form and the tooltip shows both lines.
    QTest::newRow("the text itself") << done << "" << done;
    QTest::newRow("a fuller text") << "ffmpeg 失败：Invalid data" << "ffmpeg 失败：Invalid data\n[error] 第二行"
                                   << "ffmpeg 失败：Invalid data\n[error] 第二行";
  }
  void task_cells_tell_their_full_text() {
    QFETCH(QString, text);
    QFETCH(QString, full_text);
    QFETCH(QString, tooltip);
    app = std::make_unique<RecordingApp>();
    QTreeWidgetItem* row = app->tree->add_row("row0", {"/视频/a.mp4", "—", "—", "排队中"});
    // Tooltips must be there from the moment the row is added, before any cell is set again.
    QCOMPARE(row->toolTip(vidprune::TASK_PATH), QString("/视频/a.mp4"));
    QCOMPARE(row->toolTip(vidprune::TASK_STATUS), QString("排队中"));
    vidprune::TaskTable::set_cell(row, vidprune::TASK_STATUS, text, full_text);
    QCOMPARE(row->text(vidprune::TASK_STATUS), text);
    QCOMPARE(row->toolTip(vidprune::TASK_STATUS), tooltip);
    QCOMPARE(app->tree->find_row("row0"), row);
  }

  void task_rows_are_found_by_id() {
    app = std::make_unique<RecordingApp>();
    for (int i = 0; i < 3; ++i) {
      // The item is built by hand to pin where the id is kept: under `ROW_ID_ROLE` in the path
      // column. Passing the table as parent also adds the item to it and gives it ownership.
      auto* item = new QTreeWidgetItem(app->tree, {QString("v%1.mp4").arg(i), "—", "—", "排队中"});
      item->setData(vidprune::TASK_PATH, vidprune::TaskTable::ROW_ID_ROLE, QString("row%1").arg(i));
    }
    QCOMPARE(app->tree->find_row("row2")->text(vidprune::TASK_PATH), QString("v2.mp4"));
    // Ids run from row0 to row2, so row3 is the first unknown one, and the lookup answers null.
    QCOMPARE(app->tree->find_row("row3"), nullptr);
  }

  // What a key does depends on where the focus is: an entry keeps every key
  // but Enter for itself, a list its moves, and the window's own keys act
  // everywhere else.
  void each_key_does_the_job_of_its_place_data() {
    // The place is stored as a name because every row runs against a new window, whose widgets
    // don't exist yet when the table is filled.
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<std::vector<UiAction>>("actions");
    QTest::addColumn<QString>("text");  // an entry's text after the key ("12345", caret at 2, before)
    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    using A = UiAction;
    // The text is left out for places that are not entries, where the test doesn't compare it.
    const auto row = [](const char* name, const char* focus, int key, int modifiers, std::vector<UiAction> actions,
                        const char* text = "") {
      QTest::newRow(name) << QString(focus) << key << modifiers << actions << QString::fromUtf8(text);
    };
    row("window Right", "window", Qt::Key_Right, none, {A::NudgeFrameForward});
    row("window Left", "window", Qt::Key_Left, none, {A::NudgeFrameBack});
    row("window Up", "window", Qt::Key_Up, none, {A::NudgeTimeForward});
    row("window Down", "window", Qt::Key_Down, none, {A::NudgeTimeBack});
    row("window Space", "window", Qt::Key_Space, none, {A::RefreshPreview});
    row("window M", "window", Qt::Key_M, none, {A::AddPointFromPreview});
    row("window I", "window", Qt::Key_I, none, {A::SetRangeStartFromPreview});
    row("window O", "window", Qt::Key_O, none, {A::SetRangeEndFromPreview});
    row("window Ctrl+Z", "window", Qt::Key_Z, ctrl, {A::UndoRules});
    row("window Ctrl+Y", "window", Qt::Key_Y, ctrl, {A::RedoRules});
    row("window Ctrl+Shift+Z", "window", Qt::Key_Z, ctrl | Qt::ShiftModifier, {A::RedoRules});
    // An extra modifier makes it a different key, so the empty list demands that the plain M
    // action stays silent.
    row("window Ctrl+M is no key of ours", "window", Qt::Key_M, ctrl, {});
    row("button Right", "button", Qt::Key_Right, none, {A::NudgeFrameForward});
    row("time entry Right moves the caret only", "time_entry", Qt::Key_Right, none, {}, "12345");
    row("time entry Up keeps the typed text", "time_entry", Qt::Key_Up, none, {}, "12345");
    // With the caret after "12", the blank goes in between: "12 345". No action may come with it,
    // although the same key refreshes the preview when the window has the focus.
    row("time entry Space types a blank only", "time_entry", Qt::Key_Space, none, {}, "12 345");
    row("time entry M types an M", "time_entry", Qt::Key_M, none, {}, "12m345");
    // Setting the text clears the entry's undo history, so nothing changes here. What counts is
    // that the rules are not undone while the user is in an entry.
    row("time entry Ctrl+Z is the entry's own", "time_entry", Qt::Key_Z, ctrl, {}, "12345");
    row("time entry Enter shows the time", "time_entry", Qt::Key_Return, none, {A::RefreshPreview}, "12345");
    row("frame entry Enter adds the frame", "point_entry", Qt::Key_Return, none, {A::AddPoint}, "12345");
    // The keypad's Enter has its own key code, apart from Return, and has to do the same.
    row("frame entry keypad Enter", "point_entry", Qt::Key_Enter, Qt::KeypadModifier, {A::AddPoint}, "12345");
    row("frame entry Left", "point_entry", Qt::Key_Left, none, {}, "12345");
    row("range start Enter adds the range", "range_start", Qt::Key_Return, none, {A::AddRange}, "12345");
    row("range end Enter adds the range", "range_end", Qt::Key_Return, none, {A::AddRange}, "12345");
    row("frame list Down moves the selection only", "points_box", Qt::Key_Down, none, {});
    row("frame list Space", "points_box", Qt::Key_Space, none, {});
    // The lists are empty in a new window, so these rows show that the key reaches its action even
    // with nothing selected.
    row("frame list Delete", "points_box", Qt::Key_Delete, none, {A::DelPoint});
    row("range list Delete", "ranges_box", Qt::Key_Delete, none, {A::DelRange});
    row("range list Backspace", "ranges_box", Qt::Key_Backspace, none, {A::DelRange});
    // The lists keep their movement keys and Space but let undo through to the window, unlike the
    // entries, which undo their own text.
    row("range list Ctrl+Z", "ranges_box", Qt::Key_Z, ctrl, {A::UndoRules});
    row("task table Up", "tree", Qt::Key_Up, none, {});
  }

  void each_key_does_the_job_of_its_place() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(std::vector<UiAction>, actions);
    QFETCH(QString, text);
    show_app();
    const std::map<QString, QWidget*> places = {
        {"window", app.get()},           {"button", find_button(app.get(), "刷新")},
        {"time_entry", app->time_entry}, {"point_entry", app->point_entry},
        {"range_start", app->range_start}, {"range_end", app->range_end},
        {"points_box", app->points_box}, {"ranges_box", app->ranges_box},
        {"tree", app->tree}};
    // An unknown name throws here, so a misspelt row can't pass unnoticed.
    QWidget* target = places.at(focus);
    auto* entry = qobject_cast<QLineEdit*>(target);
    if (entry) {
      // Text and caret are set before the key is sent. The caret at 2 makes an inserted character
      // show up in the middle, where an append would look different.
      entry->setText("12345");
      entry->setCursorPosition(2);
    }
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);
    // Whatever was recorded while starting up and preparing the entry is dropped, so that the
    // comparison sees this key's actions alone.
    app->invoked.clear();
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCoreApplication::processEvents();  // the actions are queued behind the key
    // The whole list is compared, so a key that fires twice or also triggers the window's own
    // action fails as well.
    QCOMPARE(app->invoked, actions);
    if (entry) QCOMPARE(entry->text(), text);
    QCOMPARE(QApplication::focusWidget(), target);  // no arrow walked the focus
  }

  void keys_of_another_window_are_not_ours() {
    show_app();
    QWidget other;  // as the detached preview window will be: a window of its own
    auto* entry = new QLineEdit(&other);
    other.show();
    other.activateWindow();
    // Until the second window is really active, keys might still count as the main window's and
    // the test would prove nothing.
    QVERIFY(QTest::qWaitForWindowActive(&other));
    entry->setFocus();
    app->invoked.clear();
    // Right and Space are both keys the main window acts on, so an empty list shows that it leaves
    // another window's input alone.
    QTest::keyClick(entry, Qt::Key_Right);
    QTest::keyClick(entry, Qt::Key_Space);
    QCoreApplication::processEvents();
    QVERIFY(app->invoked.empty());
  }

  void controls_reach_their_actions() {
    show_app();
    const std::pair<const char*, UiAction> buttons[] = {
        {"打开视频…", UiAction::AddOneFile},      {"刷新", UiAction::RefreshPreview},
        {"外部预览(ffplay)", UiAction::OpenFfplay}, {"+0.1秒", UiAction::NudgeTimeForward},
        {"开始处理", UiAction::Start},            {"清空规则", UiAction::ClearRules}};
    for (const auto& [text, action] : buttons) {
      app->invoked.clear();
      // Unlike the keys, a click is recorded at once, so no event pass comes between it and the
      // comparison.
      QTest::mouseClick(find_button(app.get(), text), Qt::LeftButton);
      QCOMPARE(app->invoked, std::vector<UiAction>{action});
    }
    app->invoked.clear();
    // Half a second lies inside the slider's initial range of 0 to 1, so the value is kept as
    // given. Setting it from code must report a move just once.
    app->slider->set_seconds(0.5);
    QCOMPARE(app->invoked, std::vector<UiAction>{UiAction::SliderMoved});
    QCOMPARE(app->slider->seconds(), 0.5);
  }
};

// Supplies a `main` with the application object that widgets need. The generated moc file is
// included after it because the test class, with its `Q_OBJECT`, is defined in this source and not
// in a header.
QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
