// The "检测…" panel as a user works it: detection on a video with planted
// faults, the review list and the preview following it, accepted findings
// becoming ordinary rules, and a stop.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <memory>

#include "child_processes.h"
#include "desktop_app/app/detect_panel.h"
#include "desktop_app/widgets/preview_box.h"
#include "desktop_app/widgets/seconds_slider.h"
#include "loaded_video.h"
#include "recording_app.h"
#include "tests/edit_engine/planted_source.h"
#include "tests/tools/fake_tools.h"

using vidprune::DetectPanel;
using vidprune::testing::RecordingApp;

namespace {

QPushButton* button(QWidget* parent, const char* text) {
  for (auto* b : parent->findChildren<QPushButton*>())
    if (b->text() == QString::fromUtf8(text)) return b;
  return nullptr;
}

QString cell(const DetectPanel* panel, int row, int column) { return panel->table->item(row, column)->text(); }

}  // namespace

class DetectPanelTest : public QObject {
  Q_OBJECT

  std::unique_ptr<RecordingApp> app;

  DetectPanel* open_panel() {
    button(app.get(), "检测…")->click();
    auto* panel = app->findChild<DetectPanel*>();
    if (panel) vidprune::testing::show_active(panel);
    return panel;
  }

  // A click on the row's time.
  void select_row(DetectPanel* panel, int row) {
    const QRect rect = panel->table->visualItemRect(panel->table->item(row, vidprune::COL_TIME));
    QTest::mouseClick(panel->table->viewport(), Qt::LeftButton, {}, rect.center());
  }

 private slots:
  void init() {
    app = std::make_unique<RecordingApp>();
    app->show();
  }
  void cleanup() { app.reset(); }

  void without_a_video_it_says_so() {
    QVERIFY(open_panel() == nullptr);
    QCOMPARE(app->shown, (std::vector<vidprune::testing::Shown>{{"warning", "提示", "请先打开视频。"}}));
  }

  void findings_are_reviewed_and_accepted_as_rules() {
    LOAD_AND_WAIT(app, vidprune::testing::planted_source());
    DetectPanel* panel = open_panel();
    QVERIFY(panel);
    panel->kind_boxes.at(vidprune::FindingKind::Silence)->setChecked(false);
    panel->run_btn->click();
    QVERIFY(!panel->run_btn->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(panel->run_btn->isEnabled(), 60000);
    QCOMPARE(panel->progress->value(), 1000);
    QVERIFY(app->shown.empty());

    // Ordered by frame: repeats at 20, 40, 41, flashes at 60 and 75..76, black at 90 and 100..102, the freeze.
    QCOMPARE(panel->table->rowCount(), 8);
    QCOMPARE(cell(panel, 0, vidprune::COL_KIND), QString("重复帧"));
    QCOMPARE(cell(panel, 0, vidprune::COL_TIME), QString("00:00.800"));
    QCOMPARE(cell(panel, 0, vidprune::COL_FRAME), QString("20"));
    QCOMPARE(cell(panel, 4, vidprune::COL_KIND), QString("闪帧"));
    QCOMPARE(cell(panel, 4, vidprune::COL_TIME), QString("00:03.000 – 00:03.080"));
    QCOMPARE(cell(panel, 4, vidprune::COL_FRAME), QString("75–76"));
    QCOMPARE(cell(panel, 7, vidprune::COL_KIND), QString("画面冻结"));

    // The first finding is selected, and the preview is on it; F3 and Shift+F3 move through them.
    QCOMPARE(app->time_entry->text(), QString("00:00.800"));
    QTest::keyClick(panel->table, Qt::Key_F3);
    QCOMPARE(app->time_entry->text(), QString("00:01.600"));
    QCOMPARE(app->cur_sec, 1.6);
    QTest::keyClick(panel->table, Qt::Key_F3, Qt::ShiftModifier);
    QTest::keyClick(panel->table, Qt::Key_F3, Qt::ShiftModifier);  // from the first to the last
    QCOMPARE(app->time_entry->text(), QString("00:04.600"));

    // Accept one: a frame rule; the list goes on with the next.
    select_row(panel, 0);
    panel->accept_btn->click();
    QCOMPARE(app->rules->frame_points, std::vector<double>{0.8});
    QCOMPARE(panel->table->rowCount(), 7);

    // Accept all flashes: a frame and a range.
    select_row(panel, 2);
    QCOMPARE(cell(panel, 2, vidprune::COL_KIND), QString("闪帧"));
    panel->accept_kind_btn->click();
    QCOMPARE(app->rules->frame_points, (std::vector<double>{0.8, 2.4}));
    QCOMPARE(app->rules->range_list, (std::vector<vidprune::TimeRange>{{3.0, 3.08}}));
    QCOMPARE(app->points_box->count(), 2);
    QCOMPARE(panel->table->rowCount(), 5);

    // Reject: gone from the list, no rule.
    select_row(panel, 2);
    QCOMPARE(cell(panel, 2, vidprune::COL_FRAME), QString("90"));
    panel->reject_btn->click();
    QCOMPARE(panel->table->rowCount(), 4);
    QCOMPARE(app->rules->frame_points.size(), 2u);
    QCOMPARE(app->rules->range_list.size(), 1u);
  }

  // A cut is listed as a mark to jump to: not for deletion, and accepting it makes no rule.
  void cuts_are_listed_but_never_deleted() {
    LOAD_AND_WAIT(app, vidprune::testing::cut_source());
    DetectPanel* panel = open_panel();
    QVERIFY(panel);
    panel->kind_boxes.at(vidprune::FindingKind::Silence)->setChecked(false);
    panel->run_btn->click();
    QTRY_VERIFY_WITH_TIMEOUT(panel->run_btn->isEnabled(), 60000);
    QCOMPARE(panel->status->text(), QString("发现 1 处，另有 1 处镜头切换（不删除）"));
    QCOMPARE(panel->table->rowCount(), 2);
    QCOMPARE(cell(panel, 0, vidprune::COL_KIND), QString("闪帧"));
    QCOMPARE(cell(panel, 0, vidprune::COL_FRAME), QString("49"));
    QCOMPARE(cell(panel, 1, vidprune::COL_KIND), QString("镜头切换（不删除）"));
    QCOMPARE(cell(panel, 1, vidprune::COL_FRAME), QString("50"));

    select_row(panel, 1);
    QCOMPARE(app->time_entry->text(), QString("00:02.000"));  // the preview jumps to it
    panel->accept_btn->click();
    panel->accept_kind_btn->click();
    QVERIFY(app->rules->frame_points.empty());
    QVERIFY(app->rules->range_list.empty());
    QCOMPARE(panel->table->rowCount(), 2);

    select_row(panel, 0);
    panel->accept_kind_btn->click();  // all flashes: the cut stays
    QCOMPARE(app->rules->frame_points, std::vector<double>{1.96});
    QCOMPARE(panel->table->rowCount(), 1);
    QCOMPARE(cell(panel, 0, vidprune::COL_FRAME), QString("50"));
  }

  // A decode that never answers: the stop ends it, and the panel can run again.
  // Docked beside the preview it covers no control; Esc closes it, and
  // another video clears what it found.
  void docks_beside_the_preview_closes_on_escape_and_forgets_another_video() {
    LOAD_AND_WAIT(app, vidprune::testing::planted_source());
    vidprune::testing::show_active(app.get());
    DetectPanel* panel = open_panel();
    QVERIFY(panel);
    QCOMPARE(panel->window(), static_cast<QWidget*>(app.get()));
    QCoreApplication::processEvents();
    const QRect docked(panel->mapTo(app.get(), QPoint(0, 0)), panel->size());
    const QRect picture(app->preview_box->mapTo(app.get(), QPoint(0, 0)), app->preview_box->size());
    QVERIFY(!docked.intersects(picture));
    for (QWidget* w : std::initializer_list<QWidget*>{app->right_canvas, app->start_btn, app->time_entry, app->slider})
      QVERIFY(!docked.intersects(QRect(w->mapTo(app.get(), QPoint(0, 0)), w->size())));

    panel->kind_boxes.at(vidprune::FindingKind::Silence)->setChecked(false);
    panel->run_btn->click();
    QTRY_VERIFY_WITH_TIMEOUT(panel->run_btn->isEnabled(), 60000);
    QVERIFY(!panel->findings.empty());

    QTest::keyClick(app.get(), Qt::Key_Escape);
    QVERIFY(panel->isHidden());
    open_panel();
    QVERIFY(panel->isVisible());
    QVERIFY(!panel->findings.empty());  // closing keeps them

    LOAD_AND_WAIT(app, vidprune::testing::fixture("plain.mp4"));
    QTRY_COMPARE_WITH_TIMEOUT(app->current_path, vidprune::testing::fixture("plain.mp4"), 20000);
    QVERIFY(panel->findings.empty());
    QCOMPARE(panel->table->rowCount(), 0);
    QCOMPARE(panel->status->text(), QString("—"));
  }

  void a_stop_ends_the_run() {
    LOAD_AND_WAIT(app, vidprune::testing::fixture("plain.mp4"));
    DetectPanel* panel = open_panel();
    QVERIFY(panel);
    vidprune::testing::FakeTools tools;
    tools.install("ffmpeg", "args $DIR/calls.jsonl\nsleep 600000\n");
    panel->run_btn->click();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QString::fromStdString(tools.file("calls.jsonl"))), 20000);
    QVERIFY(panel->stop_btn->isEnabled());
    panel->stop_btn->click();
    QTRY_VERIFY_WITH_TIMEOUT(panel->run_btn->isEnabled(), 20000);
    QCOMPARE(panel->status->text(), QString("已停止"));
    QVERIFY(!panel->stop_btn->isEnabled());
    QVERIFY(app->shown.empty());
  }

  // Another video while a detection runs: the detection ends, and what it
  // still reports of the video before never reaches the panel.
  void another_video_ends_a_running_detection() {
    if (QSysInfo::kernelType() != "linux") QSKIP("the running children are read from Linux's /proc");
    LOAD_AND_WAIT(app, vidprune::testing::fixture("plain.mp4"));
    DetectPanel* panel = open_panel();
    QVERIFY(panel);
    vidprune::testing::FakeTools tools;
    tools.install("ffmpeg", "args $DIR/calls.jsonl\nsleep 600000\n");
    // The detection's decode (grey pictures on a pipe); the preview's own
    // decodes are not its affair.
    const auto detecting = [] {
      return vidprune::testing::children_running(
          [](const QList<QByteArray>& args) { return args.contains("gray") && args.contains("pipe:1"); });
    };
    panel->run_btn->click();
    QTRY_COMPARE_WITH_TIMEOUT(detecting(), 1, 20000);
    QVERIFY(!panel->run_btn->isEnabled());

    panel->forget_findings();  // what loading another video does
    QVERIFY(panel->run_btn->isEnabled());
    QCOMPARE(panel->status->text(), QString("—"));
    // The stopped detection's report ("已停止") is dropped.
    QTRY_COMPARE_WITH_TIMEOUT(detecting(), 0, 20000);
    QCOMPARE(panel->status->text(), QString("—"));
    QVERIFY(app->shown.empty());
  }

  void nothing_to_detect_is_refused() {
    LOAD_AND_WAIT(app, vidprune::testing::fixture("plain.mp4"));
    DetectPanel* panel = open_panel();
    for (auto& [kind, box] : panel->kind_boxes) box->setChecked(false);
    panel->run_btn->click();
    QCOMPARE(app->shown, (std::vector<vidprune::testing::Shown>{{"warning", "提示", "请至少选择一种检测。"}}));
    QVERIFY(panel->run_btn->isEnabled());
  }
};

QTEST_MAIN(DetectPanelTest)
#include "test_detect_panel.moc"
