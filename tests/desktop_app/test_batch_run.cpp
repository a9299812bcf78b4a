// The batch run driven through the real App: start's checks, a whole run on
// the real ffmpeg with the index-coded fixture, a failing job, a stop in the
// middle of a job (a fake ffmpeg that hangs), and the App destroyed mid-run.
#include <QProgressBar>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidgetItem>
#include <QtTest>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>

#include "child_processes.h"
#include "edit_engine/failure_status.h"
#include "desktop_app/app/run_time_text.h"
#include "desktop_app/widgets/task_table.h"
#include "edit_engine/jobs/segment_job.h"
#include "media_tools/text/text.h"
#include "recording_app.h"
#include "tests/edit_engine/frame_index.h"
#include "tests/tools/fake_tools.h"
#include "tests/tools/scratch_dir.h"

namespace fs = std::filesystem;
using vidprune::TaskTable;
using vidprune::testing::fixture;
using vidprune::testing::frame_indices;
using vidprune::testing::joined;
using vidprune::testing::RecordingApp;
using vidprune::testing::Shown;
using vidprune::testing::span_of;

namespace {

const std::string NO_VIDEO = "请先添加视频。";
const std::string NO_RULES = "请先添加“删单帧”或“删时间段”规则。";

// A row's action, detail and status, and the progress label at that moment.
using RowState = QStringList;

RowState row_state(const QTreeWidgetItem* row) {
  return {row->text(vidprune::TASK_ACTION), row->text(vidprune::TASK_DETAIL), row->text(vidprune::TASK_STATUS)};
}

// Every state each row of the table passes through, by row id, with the
// progress label as it stood when the row changed.
class RowHistory {
 public:
  explicit RowHistory(TaskTable* tree) : tree_(tree) {
    QObject::connect(tree->model(), &QAbstractItemModel::dataChanged, tree,
                     [this](const QModelIndex& index) { record(tree_->topLevelItem(index.row())); });
  }
  void record_all() {
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) record(tree_->topLevelItem(i));
  }
  void set_label(const QLabel* label) { label_ = label; }

  QList<RowState> of(const QString& id) const { return states_.value(id); }
  QStringList labels_of(const QString& id) const { return labels_.value(id); }
  // Whether `wanted` occurs in the history of row `id` in this order.
  bool passed(const QString& id, const QList<RowState>& wanted) const {
    qsizetype at = 0;
    for (const RowState& s : of(id))
      if (at < wanted.size() && s == wanted[at]) ++at;
    return at == wanted.size();
  }

 private:
  void record(const QTreeWidgetItem* row) {
    if (!row) return;
    const QString id = row->data(vidprune::TASK_PATH, TaskTable::ROW_ID_ROLE).toString();
    states_[id] << row_state(row);
    labels_[id] << (label_ ? label_->text() : QString());
  }
  TaskTable* tree_;
  const QLabel* label_ = nullptr;
  QMap<QString, QList<RowState>> states_;
  QMap<QString, QStringList> labels_;
};

std::vector<std::string> file_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A fake ffmpeg that records its calls, reports 1 s of progress and then
// hangs for `sleep_ms` (ffprobe stays the real one).
const char* HANGING_FFMPEG =
    "args $DIR/calls.jsonl\n"
    "err frame=   25 fps=0.0 q=0.0 size=       0kB time=00:00:01.00 bitrate=   0.0kbits/s speed=1x\\r\n"
    "sleep %1\n";

int ffmpeg_running() { return vidprune::testing::tools_running("ffmpeg"); }

}  // namespace

class BatchRunTest : public QObject {
  Q_OBJECT

  std::unique_ptr<RecordingApp> app;
  std::unique_ptr<RowHistory> history;
  std::unique_ptr<vidprune::testing::ScratchDir> scratch;
  std::string tmp;  // the test's folder

  QTreeWidgetItem* row(int i) const { return app->tree->find_row(QString("row%1").arg(i)); }

  void wait_for_idle(int timeout_ms = 120000) {
    QTRY_VERIFY_WITH_TIMEOUT(!app->processing, timeout_ms);
  }

  void verify_idle_with(const QString& label) {
    QCOMPARE(app->progress->value(), 0);
    QCOMPARE(app->progress_label->text(), label);
    QVERIFY(app->start_btn->isEnabled());
    QVERIFY(!app->stop_btn->isEnabled());
    QCOMPARE(app->batch->stop_requested.subscribed(), std::size_t{0});  // no ffmpeg left running
  }

 private slots:
  // The run's share done: each video an equal share, each of its jobs an
  // equal share of that.
  void run_fraction_data() {
    QTest::addColumn<int>("video");
    QTest::addColumn<int>("videos");
    QTest::addColumn<int>("jobs_done");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<double>("job");
    QTest::addColumn<double>("fraction");
    QTest::newRow("one job half done") << 0 << 1 << 0 << 1 << 0.5 << 0.5;
    QTest::newRow("the first of two jobs nearly done") << 0 << 1 << 0 << 2 << 0.9 << 0.45;
    QTest::newRow("the second of two jobs begun") << 0 << 1 << 1 << 2 << 0.0 << 0.5;
    QTest::newRow("the second video of two, half") << 1 << 2 << 0 << 1 << 0.5 << 0.75;
    QTest::newRow("three videos of two jobs") << 1 << 3 << 1 << 2 << 0.5 << (1.0 + 0.75) / 3;
    QTest::newRow("a job past its count") << 0 << 1 << 2 << 1 << 0.7 << 1.0;
    QTest::newRow("no count: one") << 0 << 0 << 0 << 0 << 0.5 << 0.5;
  }
  void run_fraction() {
    QFETCH(int, video);
    QFETCH(int, videos);
    QFETCH(int, jobs_done);
    QFETCH(int, jobs);
    QFETCH(double, job);
    QFETCH(double, fraction);
    QCOMPARE(vidprune::run_fraction({video, videos, jobs_done, jobs, job}), fraction);
  }

  // The time part of the progress label: the run's time, and the whole
  // run's remaining time at its pace once it has made some headway.
  void run_time_text_data() {
    QTest::addColumn<double>("run");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QString>("text");
    QTest::newRow("at the start") << 0.0 << 0.0 << "已用 0:00";
    QTest::newRow("too early to tell") << 5.0 << 0.01 << "已用 0:05";
    QTest::newRow("a quarter in 10 s") << 10.0 << 0.25 << "已用 0:10，约剩 0:30";
    QTest::newRow("rounded seconds") << 59.6 << 0.5 << "已用 1:00，约剩 1:00";
    QTest::newRow("past an hour") << 3725.0 << 0.5 << "已用 1:02:05，约剩 1:02:05";
    QTest::newRow("done: nothing left to guess") << 9.0 << 1.0 << "已用 0:09";
  }
  void run_time_text() {
    QFETCH(double, run);
    QFETCH(double, fraction);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(vidprune::run_time_text(run, fraction)), text);
  }

  void init() {
    scratch = std::make_unique<vidprune::testing::ScratchDir>("batch");
    tmp = scratch->utf8();
    app = std::make_unique<RecordingApp>();
    app->out_dir.set(tmp + "/out");
    // The runs here follow the full job's written commands (the fake tools
    // answer them); smart rendering has its own tests.
    app->smart_render.set(false);
    app->show();
    history = std::make_unique<RowHistory>(app->tree);
    history->set_label(app->progress_label);
  }
  void cleanup() {
    history.reset();
    app.reset();
    scratch.reset();
  }

  void start_refuses_data() {
    QTest::addColumn<bool>("video");
    QTest::addColumn<bool>("rules");
    QTest::addColumn<QString>("out_dir");  // "{tmp}" stands for the test's folder
    QTest::addColumn<QString>("warning");  // empty: none
    QTest::newRow("no video") << false << true << "{tmp}/out" << QString::fromStdString(NO_VIDEO);
    QTest::newRow("no video and no rules") << false << false << "{tmp}/out" << QString::fromStdString(NO_VIDEO);
    QTest::newRow("no rules") << true << false << "{tmp}/out" << QString::fromStdString(NO_RULES);
  }
  void start_refuses() {
    QFETCH(bool, video);
    QFETCH(bool, rules);
    QFETCH(QString, out_dir);
    QFETCH(QString, warning);
    std::ofstream(tmp + "/file") << "x";
    if (video) app->current_path = fixture("index25.mp4");
    if (rules) app->rules->range_list = {{1.0, 2.0}};
    app->out_dir.set(out_dir.replace("{tmp}", QString::fromStdString(tmp)).toStdString());
    new QTreeWidgetItem(app->tree, {"left from the last run"});
    app->batch->stop_requested.cancel();

    QTest::mouseClick(app->start_btn, Qt::LeftButton);

    QCOMPARE(app->tree->topLevelItemCount(), 0);
    QVERIFY(!app->batch->stop_requested.cancelled());
    QVERIFY(!app->processing);
    QVERIFY(app->start_btn->isEnabled());
    QCOMPARE(app->progress_label->text(), QString("—"));
    if (warning.isEmpty())
      QVERIFY(app->shown.empty());
    else
      QCOMPARE(app->shown, (std::vector<Shown>{{"warning", "提示", warning.toStdString()}}));
  }

  // The folder cannot be made: the reason shows in a box and in the row,
  // and nothing runs.
  // The row says "失败：" and why in the program's words, naming the folder;
  // the last run's outcome leaves the progress text.
  void output_folder_that_cannot_be_created_data() {
    QTest::addColumn<QString>("out_dir");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty") << "" << "无法创建输出目录“”：没有填写输出目录";
    QTest::newRow("under a file") << "{tmp}/file/out" << "无法创建输出目录“{tmp}/file/out”：路径中有同名的文件，不是文件夹";
  }
  void output_folder_that_cannot_be_created() {
    QFETCH(QString, out_dir);
    QFETCH(QString, reason);
    std::ofstream(tmp + "/file") << "x";
    app->current_path = fixture("index25.mp4");
    app->rules->range_list = {{1.0, 2.0}};
    app->rules->frame_points = {3.0};
    app->out_dir.set(out_dir.replace("{tmp}", QString::fromStdString(tmp)).toStdString());
    app->progress_label->setText("完成 1 个");
    app->progress->setValue(1000);

    QTest::mouseClick(app->start_btn, Qt::LeftButton);

    const std::string why = reason.replace("{tmp}", QString::fromStdString(tmp)).toStdString();
    QCOMPARE(app->shown, (std::vector<Shown>{{"warning", "无法创建输出目录", why}}));
    QCOMPARE(app->tree->topLevelItemCount(), 1);
    QCOMPARE(row(0)->text(vidprune::TASK_PATH), QString::fromStdString(fixture("index25.mp4")));
    QCOMPARE(row(0)->text(vidprune::TASK_ACTION), QString("删时间段+删单帧"));
    QCOMPARE(row(0)->text(vidprune::TASK_DETAIL), QString::fromStdString("输出目录：" + app->out_dir.get()));
    QCOMPARE(row(0)->text(vidprune::TASK_STATUS), QString::fromStdString("失败：" + why));
    QCOMPARE(app->progress_label->text(), QString("—"));
    QCOMPARE(app->progress->value(), 0);
    QVERIFY(!app->processing);
    QVERIFY(app->start_btn->isEnabled());
  }

  // The system has no thread for the worker: the window stays idle and says so.
  void start_without_a_thread_stays_idle() {
    app->current_path = fixture("index25.mp4");
    app->rules->range_list = {{1.0, 2.0}};
    app->thread_fails = true;

    QTest::mouseClick(app->start_btn, Qt::LeftButton);

    QCOMPARE(app->shown.size(), 1u);
    QCOMPARE(app->shown[0].kind, std::string("error"));
    QCOMPARE(app->shown[0].title, std::string("无法开始处理"));
    QVERIFY(app->shown[0].text.starts_with("无法创建处理线程："));
    QVERIFY(!app->processing);
    QCOMPARE(app->tree->topLevelItemCount(), 0);
    QCoreApplication::processEvents();
    verify_idle_with("已空闲");

    // The next start, with a thread to spare, runs as ever.
    app->thread_fails = false;
    QTest::mouseClick(app->start_btn, Qt::LeftButton);
    QVERIFY(app->processing);
    wait_for_idle();
    QVERIFY(row(0)->text(vidprune::TASK_STATUS).startsWith("完成 → "));
  }

  // Two videos that would write one output file: a warning that names both,
  // and nothing starts or is made.
  void start_refuses_a_run_whose_outputs_clash() {
    const std::string a = tmp + "/a/x.mp4", b = tmp + "/b/x.mp4";
    app->inputs = {a, b};
    app->rules->range_list = {{1.0, 2.0}};
    new QTreeWidgetItem(app->tree, {"left from the last run"});

    QTest::mouseClick(app->start_btn, Qt::LeftButton);

    QCOMPARE(app->tree->topLevelItemCount(), 0);
    QVERIFY(!app->processing);
    QVERIFY(app->start_btn->isEnabled());
    QCOMPARE(app->shown.size(), std::size_t{1});
    QCOMPARE(app->shown[0].kind, std::string("warning"));
    QCOMPARE(app->shown[0].title, std::string("提示"));
    for (const std::string& path : {a, b, tmp + "/out/x_删时间段.mp4"})
      QVERIFY2(app->shown[0].text.find("“" + path + "”") != std::string::npos, app->shown[0].text.c_str());
    QVERIFY(!fs::exists(tmp + "/out"));
  }

  // Ranges and frames on the real ffmpeg. The frame list is replaced while
  // the segment job runs, and the frame job uses the new one; its instants
  // name frames of the source. The output folder has blanks after it: start
  // makes that folder, the jobs write into the trimmed one.
  void full_run_uses_the_frame_list_as_edited_during_the_segment_job() {
    app->current_path = fixture("index25.mp4");
    app->out_dir.set(tmp + "/out  ");
    app->rules->range_list = {{2.0, 4.0}};  // source frames 50..99
    app->rules->frame_points = {1.0};
    QObject::connect(app->tree->model(), &QAbstractItemModel::dataChanged, app.get(), [this] {
      if (row(0) && row(0)->text(vidprune::TASK_ACTION) == "删时间段") app->rules->frame_points = {5.0, 5.2};
    });

    QTest::mouseClick(app->start_btn, Qt::LeftButton);
    history->record_all();
    QVERIFY(app->processing);
    QVERIFY(!app->start_btn->isEnabled());
    QVERIFY(app->stop_btn->isEnabled());
    QCOMPARE(row(0)->text(vidprune::TASK_PATH), QString::fromStdString(app->current_path));
    wait_for_idle();

    const std::string out = tmp + "/out/index25_删时间段_删单帧.mp4";
    const QList<RowState> wanted = {
        {"—", "—", "排队中"},
        {"—", "—", "准备中"},
        {"删时间段", "1 段", "处理中…"},
        {"删单帧", "2 帧", "处理中…"},
        {"删时间段+删单帧", "1段 @ 25.000fps，2帧 @ 25.000fps", QString::fromStdString("完成 → " + out)},
    };
    QVERIFY2(history->passed("row0", wanted), qPrintable(QDebug::toString(history->of("row0"))));
    QCOMPARE(row_state(row(0)), wanted.back());
    verify_idle_with("完成 1 个");
    QVERIFY(app->shown.empty());
    // The finished row opens its output's folder (here without a file
    // manager on the search path, which the box then tells).
    QCOMPARE(vidprune::App::_row_output(row(0)), out);
    {
      QTemporaryDir empty;
      const QByteArray old_path = qgetenv("PATH");
      qputenv("PATH", empty.path().toUtf8());
      const QPoint at = app->tree->visualItemRect(row(0)).center();
      QTest::mouseClick(app->tree->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseDClick(app->tree->viewport(), Qt::LeftButton, {}, at);
      qputenv("PATH", old_path);
    }
    QCOMPARE(app->shown.size(), std::size_t{1});
    QCOMPARE(app->shown[0].title, std::string("无法打开输出目录"));
    app->shown.clear();
    QVERIFY(fs::is_directory(tmp + "/out  "));

    // 5.0 s and 5.2 s are source frames 125 and 130.
    QCOMPARE(frame_indices(out),
             joined({span_of(0, 50), span_of(100, 125), span_of(126, 130), span_of(131, 250)}));
    QVERIFY(fs::exists(tmp + "/out/index25_删时间段.mp4"));  // the segment job's output stays
  }

  // An ffmpeg that fails after its account of the input: the row says it
  // failed and why, cut to 180 code points, and the frame job never runs.
  void a_failed_job_shows_its_message_and_the_run_ends_idle() {
    vidprune::testing::FakeTools tools;
    tools.install("ffmpeg", "when -version out ffmpeg version 5.1\\n\n"
                            "when -version exit 0\n"
                            "err [info]   Duration: 00:00:10.00, start: 0.000000, bitrate: 90 kb/s\\n\n"
                            "err [libx264 @ 0x55d0] [error] 编码器初始化失败：参数无效\\n\n"
                            "err [fatal] Conversion failed!\\n\n"
                            "exit 1\n");
    const std::string src = fixture("index25_noaudio.mp4");
    app->current_path = src;
    app->rules->range_list = {{2.0, 4.0}};
    app->rules->frame_points = {1.0};
    std::string message;
    try {
      vidprune::process_delete_ranges(src, app->rules->range_list, true, tmp + "/direct");
      QFAIL("the job did not fail");
    } catch (const std::exception& e) {
      message = e.what();
    }

    QTest::mouseClick(app->start_btn, Qt::LeftButton);
    wait_for_idle();

    const QString status = QString::fromStdString(vidprune::failure_status(message, 180));
    QVERIFY2(status.startsWith("失败：") && !status.contains("Duration"), qPrintable(status));
    QCOMPARE(row_state(row(0)), (RowState{"删时间段", "1 段", status}));
    QVERIFY(status.toUcs4().size() <= 180);
    QCOMPARE(row(0)->toolTip(vidprune::TASK_STATUS), QString::fromStdString(message));  // the whole message
    QVERIFY(history->passed("row0", {{"删时间段", "1 段", status}}));
    // The runner's last report, with the time the run has taken.
    QVERIFY(QRegularExpression("^删时间段处理中…0\\.0%    已用 \\d+:\\d\\d$").match(history->labels_of("row0").last()).hasMatch());
    for (const RowState& s : history->of("row0")) QVERIFY(s[0] != "删单帧");
    verify_idle_with("完成 0 个，失败 1 个");
    QCOMPARE(vidprune::App::_row_output(row(0)), std::string());  // no folder to open
  }

  // Stop while the segment job's ffmpeg hangs, in a run of two videos.
  void stop_ends_the_running_ffmpeg_and_marks_the_rest() {
    vidprune::testing::FakeTools tools;
    tools.install("ffmpeg", QString(HANGING_FFMPEG).arg(60000).toStdString());
    app->inputs = {fixture("index25.mp4"), fixture("plain.mp4")};
    app->rules->range_list = {{2.0, 4.0}};
    app->rules->frame_points = {1.0};

    QTest::mouseClick(app->start_btn, Qt::LeftButton);
    // A tenth done: the label tells the time taken and an estimate of the rest.
    QTRY_VERIFY_WITH_TIMEOUT(app->progress_label->text().startsWith("删时间段处理中…10.0%    已用 "), 30000);
    QVERIFY2(QRegularExpression("已用 \\d+:\\d\\d，约剩 \\d+:\\d\\d$").match(app->progress_label->text()).hasMatch(),
             qPrintable(app->progress_label->text()));
    QCOMPARE(app->progress->value(), 100);
    QCOMPARE(app->batch->stop_requested.subscribed(), std::size_t{1});  // the job's ffmpeg

    // A second start while running changes nothing.
    app->start();
    QCOMPARE(app->tree->topLevelItemCount(), 2);
    QCOMPARE(row_state(row(0)), (RowState{"删时间段", "1 段", "处理中…"}));

    QTest::mouseClick(app->stop_btn, Qt::LeftButton);
    QVERIFY(app->batch->stop_requested.cancelled());
    wait_for_idle(30000);

    QCOMPARE(row_state(row(0)), (RowState{"删时间段", "1 段", "已停止"}));
    QCOMPARE(row_state(row(1)), (RowState{"—", "—", "已停止"}));
    QCOMPARE(ffmpeg_running(), 0);
    verify_idle_with("已停止");
    QVERIFY(app->batch->stop_requested.cancelled());  // stays raised until the next start
    QCOMPARE(file_lines(tools.file("calls.jsonl")).size(), std::size_t{1});  // no frame job, no second video
  }

  // Closing the window during a run asks first. Yes ends the run's ffmpeg
  // (a fake one that hangs, or the real one at work), leaves neither a
  // temporary file nor an output, and then the window closes; no keeps the
  // window and the run.
  void closing_during_a_run_data() {
    QTest::addColumn<QString>("fake_ffmpeg");  // empty: the real one
    QTest::addColumn<bool>("yes");
    const QString hanging = QString(HANGING_FFMPEG).arg(600000);
    QTest::newRow("hanging ffmpeg, yes") << hanging << true;
    QTest::newRow("deaf hanging ffmpeg, yes") << "ignore-term\n" + hanging << true;
    QTest::newRow("real ffmpeg, yes") << QString() << true;
    QTest::newRow("hanging ffmpeg, no") << hanging << false;
  }
  void closing_during_a_run() {
    QFETCH(QString, fake_ffmpeg);
    QFETCH(bool, yes);
    std::optional<vidprune::testing::FakeTools> tools;
    if (!fake_ffmpeg.isEmpty()) {
      tools.emplace();
      tools->install("ffmpeg", fake_ffmpeg.toStdString());
    }
    app->inputs = {fixture("wide1080.mp4")};
    app->rules->range_list = {{2.0, 4.0}};
    app->yes_no_answer = yes;
    QTest::mouseClick(app->start_btn, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ffmpeg_running(), 1, 30000);

    QVERIFY(!app->close());
    QCOMPARE(app->asked, std::vector<std::string>{"提示: 正在处理，确定要停止并退出吗？"});
    if (yes) {
      QTRY_VERIFY_WITH_TIMEOUT(!app->isVisible(), 30000);
      QCOMPARE(ffmpeg_running(), 0);
      QCOMPARE(row_state(row(0)), (RowState{"删时间段", "1 段", "已停止"}));
      QVERIFY(fs::is_empty(tmp + "/out"));  // no part file, nothing under the final name
    } else {
      QCoreApplication::processEvents();
      QVERIFY(app->isVisible());
      QVERIFY(app->processing);
      QCOMPARE(ffmpeg_running(), 1);
      QCOMPARE(row_state(row(0)), (RowState{"删时间段", "1 段", "处理中…"}));
      app->stop();
      wait_for_idle(30000);
      QVERIFY(app->isVisible());
    }
  }

  // Closing without a run closes at once, asking nothing.
  void closing_when_idle() {
    QVERIFY(app->close());
    QVERIFY(!app->isVisible());
    QVERIFY(app->asked.empty());
  }

  // Closing the main window mid-run destroys App while the worker runs: the
  // worker must end by itself without touching it, whether it is waiting
  // for its first answer or for a running ffmpeg, which the end of the run's
  // worker stops; no later job starts.
  void app_destroyed_during_a_run_data() {
    QTest::addColumn<bool>("wait_for_ffmpeg");
    QTest::newRow("right after start") << false;
    QTest::newRow("while ffmpeg runs") << true;
  }
  void app_destroyed_during_a_run() {
    QFETCH(bool, wait_for_ffmpeg);
    vidprune::testing::FakeTools tools;
    tools.install("ffmpeg", QString(HANGING_FFMPEG).arg(1500).toStdString());
    app->inputs = {fixture("index25.mp4"), fixture("plain.mp4")};
    app->rules->range_list = {{2.0, 4.0}};
    app->rules->frame_points = {1.0};

    app->start();  // no event is processed before App goes in the first case
    if (wait_for_ffmpeg) QTRY_VERIFY_WITH_TIMEOUT(app->batch->stop_requested.subscribed() > 0, 30000);
    const std::weak_ptr<vidprune::CancelToken> worker_link = app->batch->stop_token;
    history.reset();
    app->close();
    app.reset();

    // The worker holds the stop until it ends.
    QTRY_VERIFY_WITH_TIMEOUT(worker_link.expired(), 30000);
    QVERIFY(file_lines(tools.file("calls.jsonl")).size() <= std::size_t(wait_for_ffmpeg ? 1 : 0));
  }
};

QTEST_MAIN(BatchRunTest)
#include "test_batch_run.moc"
