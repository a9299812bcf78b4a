// Putting the preview on a time: typed times, slider, steps, the background
// grabs and their order, and the outside player; real ffmpeg on the
// generated videos.
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include <algorithm>
#include <memory>

#include "desktop_app/widgets/seconds_slider.h"
#include "edit_engine/rules/time_text.h"
#include "child_processes.h"
#include "loaded_video.h"
#include "recording_app.h"
#include "tests/tools/fake_tools.h"
#include "tests/preview/index_picture.h"

using vidprune::Image;
using vidprune::testing::fixture;
using vidprune::testing::preview_shown;
using vidprune::testing::RecordingApp;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Puts `dir` first on the search path for the life of the object.
class PathFirst {
 public:
  explicit PathFirst(const QString& dir) : old_(qgetenv("PATH")) {
    qputenv("PATH", (dir + ":").toUtf8() + old_);
  }
  ~PathFirst() { qputenv("PATH", old_); }

 private:
  QByteArray old_;
};

// A stand-in program in `dir` that writes its arguments, one a line, and
// where its standard output goes, to `dir`/NAME.log.
void write_recorder(const QTemporaryDir& dir, const QString& name) {
  QFile script(dir.filePath(name));
  QVERIFY(script.open(QIODevice::WriteOnly));
  script.write(
      "#!/bin/sh\n"
      "o=$(readlink /proc/$$/fd/1); e=$(readlink /proc/$$/fd/2)\n"
      "printf '%s\\n' \"$@\" \"$o\" \"$e\" > \"$0.tmp\"\n"
      "mv \"$0.tmp\" \"$0.log\"\n");
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList read_log(const QTemporaryDir& dir, const QString& name) {
  QFile log(dir.filePath(name + ".log"));
  if (!log.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Children of this process that have ended and were never waited for.
int zombie_children() {
  int zombies = 0;
  QDir proc("/proc");
  for (const QString& pid : proc.entryList(QDir::Dirs)) {
    QFile stat("/proc/" + pid + "/stat");
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QString text = QString::fromUtf8(stat.readAll());
    // pid (name) state ppid ...
    const QStringList rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (rest.size() > 1 && rest[0] == "Z" && rest[1].toLongLong() == getpid()) ++zombies;
  }
  return zombies;
}

// Running ffmpeg children of this process that decode the named file into
// raw pictures (the frame cache's decodes, not the grabs, which are never
// ended early).
int decodes_running_on(const QString& file) {
  return vidprune::testing::children_running([&](const QList<QByteArray>& args) {
    const bool reads_it = std::any_of(args.begin(), args.end(), [&](const QByteArray& a) { return a.endsWith(file.toUtf8()); });
    return args[0] == "ffmpeg" && reads_it && args.contains("rawvideo");
  });
}

Image solid(int w, int h) { return Image{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 3, 128)}; }

}  // namespace

class PreviewTest : public QObject {
  Q_OBJECT

  std::unique_ptr<RecordingApp> app;

  void load(const std::string& name) { LOAD_AND_WAIT(app, fixture(name)); }

  // Types into the time field and refreshes, as the "刷新" button does.
  void refresh_with(const QString& typed) {
    app->time_entry->setText(typed);
    app->_invoke(vidprune::UiAction::RefreshPreview);
  }

 private slots:
  void init() { app = std::make_unique<RecordingApp>(); }
  void cleanup() { app.reset(); }

  void nothing_happens_before_a_video_is_loaded() {
    app->time_entry->setText("1.5");
    for (auto action : {vidprune::UiAction::RefreshPreview, vidprune::UiAction::NudgeFrameForward,
                        vidprune::UiAction::NudgeTimeBack, vidprune::UiAction::SliderReleased,
                        vidprune::UiAction::OpenFfplay})
      app->_invoke(action);
    QCOMPARE(app->time_entry->text(), QString("1.5"));
    QCOMPARE(app->preview->_preview_seq(), 0);
    QVERIFY(app->shown.empty());
    // Only the slider's handler acts: with no duration every time is 0.
    app->slider->set_seconds(0.7);
    QCOMPARE(app->cur_sec, 0.0);
    QCOMPARE(app->time_entry->text(), QString("00:00.000"));
  }

  // A typed time lands on the frame whose start is nearest (25 fps, 125
  // frames), shown in the canonical form with its number beside it.
  void typed_times_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("frame");  // -1: the last frame
    QTest::newRow("plain seconds, half way: to the even frame") << "1.5" << 38;
    QTest::newRow("minutes and seconds") << "0:2" << 50;
    QTest::newRow("hours, full-width colons") << " 0：00：03.25 " << 81;
    QTest::newRow("negative") << "-3" << 0;
    QTest::newRow("past the end") << "99" << -1;
  }
  void typed_times() {
    QFETCH(QString, typed);
    QFETCH(int, frame);
    load("plain.mp4");
    if (frame < 0) frame = static_cast<int>(app->timeline.count()) - 1;
    const double seconds = frame * 0.04;
    const long long seq = app->preview->_preview_seq();
    refresh_with(typed);
    QCOMPARE(app->cur_frame, frame);
    QCOMPARE(app->frame_label->text(), QString("第 %1 帧").arg(frame));
    QCOMPARE(app->cur_sec, seconds);
    QCOMPARE(app->time_entry->text(), q(vidprune::format_time(seconds)));  // the canonical form
    QCOMPARE(app->slider->seconds(), std::round(seconds * vidprune::SecondsSlider::TICKS_PER_SECOND) / vidprune::SecondsSlider::TICKS_PER_SECOND);
    QCOMPARE(app->preview->_preview_seq(), seq + 1);
    // While the new picture is on its way, the last one stays, marked busy;
    // near the load's picture the new one may be held already.
    QVERIFY(!app->preview_label->pixmap().isNull());
    QVERIFY(app->preview->busy() || app->preview->shown_t() == app->timeline.picture_instant(frame));
    QTRY_VERIFY_WITH_TIMEOUT(!app->preview->busy(), 20000);
    // The instant just before the end may have no picture to grab.
    if (app->preview->_last_im()) QCOMPARE(app->preview->shown_t(), app->timeline.picture_instant(frame));
  }

  void unreadable_time_changes_nothing() {
    load("plain.mp4");
    refresh_with("2");
    QTRY_VERIFY_WITH_TIMEOUT(preview_shown(*app), 20000);
    const long long seq = app->preview->_preview_seq();
    refresh_with("1:x");
    QCOMPARE(app->shown.size(), 1u);
    QCOMPARE(app->shown[0].kind, std::string("error"));
    QCOMPARE(app->shown[0].title, std::string("时间格式错误"));
    QVERIFY(!app->shown[0].text.empty());
    QCOMPARE(app->cur_sec, 2.0);
    QCOMPARE(app->slider->seconds(), 2.0);
    QCOMPARE(app->time_entry->text(), QString("1:x"));
    QCOMPARE(app->preview->_preview_seq(), seq);
    QVERIFY(preview_shown(*app));
  }

  void empty_field_uses_the_slider() {
    load("plain.mp4");
    app->slider->set_seconds(2.5);
    app->time_entry->clear();
    app->refresh_preview();
    QCOMPARE(app->cur_sec, 2.48);  // frame 62 (62.5 frames in)
    QCOMPARE(app->time_entry->text(), QString("00:02.480"));
  }

  // Steps move on the frames, not on the rounded time text: each lands on a
  // frame's start (29.97 fps: frame 2 starts at 0.0667 s).
  void frame_steps_land_on_frame_starts() {
    load("ntsc.mp4");
    app->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    app->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(app.get()));
    QCOMPARE(QApplication::focusWidget(), app.get());  // the window's keys step
    int frame = 0;
    for (const char* expected : {"00:00.033", "00:00.067", "00:00.100"}) {
      QTest::keyClick(app.get(), Qt::Key_Right);
      QTRY_COMPARE(app->time_entry->text(), QString(expected));
      QCOMPARE(app->cur_sec, ++frame * 1001 / 30000.0);
    }
    QTest::keyClick(app.get(), Qt::Key_Left);
    QTRY_COMPARE(app->time_entry->text(), QString("00:00.067"));
    QTest::keyClick(app.get(), Qt::Key_Up);  // 0.1667 s: frame 5 (4.997 frames in)
    QTRY_COMPARE(app->time_entry->text(), QString("00:00.167"));
    QTest::keyClick(app.get(), Qt::Key_Down);
    QTRY_COMPARE(app->time_entry->text(), QString("00:00.067"));
    QTRY_VERIFY_WITH_TIMEOUT(preview_shown(*app), 20000);
  }

  void steps_stop_at_the_ends() {
    load("plain.mp4");
    app->nudge_time(-0.1);
    QCOMPARE(app->cur_sec, 0.0);
    refresh_with("4.99");  // the last frame, 124
    app->nudge_frame(+1);
    QCOMPARE(app->cur_frame, 124);
    QCOMPARE(app->cur_sec, 4.96);
    QCOMPARE(app->time_entry->text(), QString("00:04.960"));
  }

  void only_the_latest_request_is_shown() {
    load("plain.mp4");
    app->preview->_start_preview_task(1.0);
    const long long older = app->preview->_preview_seq();
    app->preview->_start_preview_task(2.0);
    QTRY_VERIFY_WITH_TIMEOUT(preview_shown(*app), 20000);

    // A failure of the latest request: at most 120 characters of its message.
    const std::string message(200, 'e');
    app->preview->_show_preview_result(app->preview->_preview_seq(), std::nullopt, message);
    QCOMPARE(app->preview_label->text(), "预览失败：" + QString(120, 'e'));
    QVERIFY(app->preview_label->pixmap().isNull());
    QVERIFY(!app->preview->_last_im() && app->preview_label->pixmap().isNull());

    // The older request's picture arrives late: dropped, the failure stays.
    app->preview->_show_preview_result(older, solid(64, 36), "");
    QCOMPARE(app->preview_label->text(), "预览失败：" + QString(120, 'e'));
    QVERIFY(!app->preview->_last_im());
  }

  // A frame rule added while the picture is on its way is the frame that
  // lands, and the busy mark names it meanwhile.
  void a_rule_added_while_the_picture_comes_is_the_frame_that_lands() {
    load("index25.mp4");
    app->refresh_preview(true, 7.3);  // far from the frames decoded on landing
    QVERIFY(app->preview->busy());
    QLabel* mark = nullptr;
    for (QLabel* l : app->preview_label->findChildren<QLabel*>())
      if (l->text().startsWith("加载中")) mark = l;
    QVERIFY(mark);
    QCOMPARE(mark->text(), QString("加载中… 第 182 帧"));
    QCOMPARE(app->frame_label->text(), QString("第 182 帧"));
    app->add_point_from_preview();
    QCOMPARE(app->rules->frame_points, std::vector<double>{app->timeline.start(182)});
    QTRY_VERIFY_WITH_TIMEOUT(vidprune::testing::preview_shown(*app), 20000);
    QCOMPARE(app->timeline.nearest(app->preview->shown_t()), 182);
    QVERIFY(app->preview->latest_shown());
  }

  void failed_grab_shows_ffmpeg_text() {
    load("plain.mp4");
    QTemporaryDir dir;
    const QString bad = dir.filePath("broken.mp4");
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a video");
    file.close();
    app->preview->set_video({bad.toStdString(), {320, 240}});  // a video ffmpeg cannot read (any more)
    app->refresh_preview();
    QTRY_VERIFY_WITH_TIMEOUT(app->preview_label->text().startsWith("预览失败："), 20000);
    QVERIFY(app->preview_label->text().size() > 5);
    QVERIFY(!app->preview->_last_im() && app->preview_label->pixmap().isNull());
  }

  void damped_drag_grabs_once_after_rest() {
    load("plain.mp4");
    app->drag_preview.set(true);
    const long long seq = app->preview->_preview_seq();
    for (double s : {0.5, 1.0, 1.5, 2.0}) app->slider->set_seconds(s);
    QCOMPARE(app->cur_sec, 2.0);
    QCOMPARE(app->time_entry->text(), QString("00:02.000"));
    QCOMPARE(app->preview->_preview_seq(), seq);  // nothing yet: the timer is pending
    QTRY_COMPARE(app->preview->_preview_seq(), seq + 1);
    QTest::qWait(400);
    QCOMPARE(app->preview->_preview_seq(), seq + 1);
    QTRY_VERIFY_WITH_TIMEOUT(preview_shown(*app), 20000);

    // Without it a drag grabs nothing.
    app->drag_preview.set(false);
    for (double s : {2.5, 3.0}) app->slider->set_seconds(s);
    QTest::qWait(400);
    QCOMPARE(app->preview->_preview_seq(), seq + 1);
    QCOMPARE(app->cur_sec, 3.0);
  }

  void click_on_the_slider_refreshes_and_adds_the_point() {
    load("plain.mp4");
    app->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    app->auto_point_on_drag.set(true);
    const long long seq = app->preview->_preview_seq();
    QTest::mouseClick(app->slider, Qt::LeftButton, {}, QPoint(app->slider->width() * 3 / 4, app->slider->height() / 2));
    // The click jumps to where it landed (give or take the handle's width).
    QVERIFY(std::abs(app->cur_sec - 0.75 * app->current_dur) < 0.1 * app->current_dur);
    QCOMPARE(app->cur_sec, app->slider->seconds());
    QCOMPARE(app->preview->_preview_seq(), seq + 1);
    QCOMPARE(app->rules->frame_points, std::vector<double>{app->cur_sec});
  }

  // The slider never takes the focus, so after a click the arrow keys step
  // exactly, without the slider moving itself first.
  void keys_after_a_slider_click_step_exactly() {
    load("ntsc.mp4");
    app->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    app->time_entry->setFocus();
    QTest::mouseClick(app->slider, Qt::LeftButton, {}, QPoint(app->slider->width() / 2, app->slider->height() / 2));
    QVERIFY(!app->slider->hasFocus());
    app->time_entry->setText("00:01.000");
    app->refresh_preview();
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused);
    for (int i = 0; i < 3; ++i) QTest::keyClick(focused, Qt::Key_Right);
    QCoreApplication::processEvents();
    QCOMPARE(app->time_entry->text(), QString("00:01.101"));  // frame 30, then 33
    QTest::keyClick(focused, Qt::Key_Up);
    QCoreApplication::processEvents();
    QCOMPARE(app->time_entry->text(), QString("00:01.201"));  // frame 36
  }

  void keys_do_not_act_in_the_detached_window() {
    load("plain.mp4");
    app->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    app->open_preview_window();
    QWidget* win = app->_pv_win;
    win->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(win));
    QPushButton* button = win->findChild<QPushButton*>();
    button->setFocus();
    const long long seq = app->preview->_preview_seq();
    QTest::keyClick(button, Qt::Key_Right);
    QTest::keyClick(button, Qt::Key_Up);
    QCoreApplication::processEvents();
    QCOMPARE(app->cur_sec, 0.0);
    QCOMPARE(app->preview->_preview_seq(), seq);
  }

  // Requests in a row while the grabs hang (an ffmpeg that ignores the end
  // request, so that no thread comes free early): two grab threads at most,
  // the grabs of older requests are ended, and the newest request's picture
  // is the one shown.
  void grabs_are_bounded_and_the_newest_wins() {
    QTemporaryDir dir;
    const QString jpeg = dir.filePath("last.jpg");
    QImage picture(64, 36, QImage::Format_RGB888);
    picture.fill(Qt::gray);
    QVERIFY(picture.save(jpeg, "JPEG"));
    vidprune::testing::FakeTools tools;
    tools.install("ffmpeg", "when image2pipe args $DIR/grabs.jsonl\n"
                            "when 9.000 cat " + jpeg.toStdString() + "\n"
                            "when 9.000 exit 0\n"
                            "ignore-term\n"
                            "sleep 600000\n");
    app->preview->set_video({"/share/a.mp4", {}});
    for (int k = 1; k <= 9; ++k) app->preview->_start_preview_task(k);
    QTRY_VERIFY_WITH_TIMEOUT(preview_shown(*app), 30000);
    QCOMPARE(app->preview->shown_t(), 9.0);
    QCOMPARE(app->preview->_last_im()->width, 64);
    const auto grabs = tools.recorded_args("grabs.jsonl");
    QVERIFY(grabs.size() <= 3);  // what both threads took first, then the newest
    QVERIFY(std::find(grabs.back().begin(), grabs.back().end(), "9.000") != grabs.back().end());
    QTRY_COMPARE_WITH_TIMEOUT(vidprune::testing::tools_running("ffmpeg"), 0, 30000);
  }

  // Closing the window ends the grab under way, whose thread would post to
  // a window that is gone.
  void closing_the_window_ends_the_grabs() {
    vidprune::testing::FakeTools tools;
    tools.install("ffmpeg", "when image2pipe touch $DIR/grab.started\nsleep 600000\n");
    app->preview->set_video({"/share/a.mp4", {}});
    app->preview->_start_preview_task(5.0);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(q(tools.file("grab.started"))), 20000);
    app.reset();
    QCOMPARE(vidprune::testing::tools_running("ffmpeg"), 0);
  }

  // Right and Left steps over the index-coded video, each waited for and in
  // bursts: whether a picture comes from the grab, from a decode on its way
  // or from the frames held, it is the frame of its instant (25 fps: the
  // step to k * 0.04 s shows frame k).
  void steps_show_the_frame_of_their_instant() {
    load("index25.mp4");
    const auto shown_index = [&] { return vidprune::testing::index_shown(*app->preview->_last_im()); };
    const auto step = [&](int delta, int burst) {
      for (int i = 0; i < burst; ++i) app->_invoke(delta > 0 ? vidprune::UiAction::NudgeFrameForward
                                                             : vidprune::UiAction::NudgeFrameBack);
      QTRY_VERIFY_WITH_TIMEOUT(preview_shown(*app), 20000);
    };
    int at = 0;
    const std::pair<int, int> moves[] = {{+1, 1}, {+1, 1}, {+1, 1}, {+1, 5}, {-1, 1}, {-1, 1}, {+1, 30},
                                         {+1, 1}, {-1, 20}, {-1, 1}, {+1, 60}, {-1, 1}, {+1, 1}};
    for (const auto& [delta, burst] : moves) {
      step(delta, burst);
      at += delta * burst;
      QCOMPARE(app->cur_sec, at * 0.04);
      QCOMPARE(shown_index(), at);
    }
  }

  // A jump, and the load, land with one decode from their instant on: their
  // picture comes from it (no grab runs), and once the frame after it has
  // arrived from that decode, the step forward shows it at once, held (25
  // fps: frame k at k * 0.04 s).
  void a_step_forward_right_after_a_jump_is_held() {
    QTemporaryDir dir;
    const QString real = QStandardPaths::findExecutable("ffmpeg");
    QVERIFY(!real.isEmpty());
    QFile wrapper(dir.filePath("ffmpeg"));
    QVERIFY(wrapper.open(QIODevice::WriteOnly));
    wrapper.write(("#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$0.log\"\nexec '" + real + "' \"$@\"\n").toUtf8());
    wrapper.close();
    wrapper.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const PathFirst path(dir.path());
    const auto runs = [&](const char* word) {
      QFile log(dir.filePath("ffmpeg.log"));
      if (!log.open(QIODevice::ReadOnly)) return QStringList();
      return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts).filter(word);
    };
    const auto shown_index = [&] { return vidprune::testing::index_shown(*app->preview->_last_im()); };
    const vidprune::Size box = vidprune::PreviewController::PREVIEW_BOX;

    load("index25.mp4");
    const struct {
      const char* typed;  // empty: the picture of the load
      int frame;
    } landings[] = {{"", 0}, {"6", 150}};
    for (const auto& landing : landings) {
      if (*landing.typed) {
        refresh_with(landing.typed);
        QTRY_VERIFY_WITH_TIMEOUT(preview_shown(*app), 20000);
      }
      QCOMPARE(shown_index(), landing.frame);
      const double next = (landing.frame + 1) * 0.04;
      QTRY_VERIFY_WITH_TIMEOUT(app->preview->cache().find(next, box).has_value(), 20000);
      app->_invoke(vidprune::UiAction::NudgeFrameForward);
      QVERIFY(preview_shown(*app));  // shown in the step itself: nothing was waited for
      QCOMPARE(shown_index(), landing.frame + 1);
    }
    QCOMPARE(runs("image2pipe"), QStringList());  // no grab
    // One decode from the instant the preview shows for frame 150 (the grab's), the landing's.
    const QString from_6 = "-ss " + QString::number(app->timeline.picture_instant(150), 'f', 3) + " ";
    QCOMPARE(runs("rawvideo").filter(from_6).size(), 1);
  }

  // Another video is loaded while decodes of the first run: none of its
  // pictures shows up afterwards, and its ffmpeg runs are ended.
  void another_video_while_a_prefetch_runs() {
    load("wide1080.mp4");
    app->_invoke(vidprune::UiAction::NudgeFrameForward);
    QTRY_VERIFY_WITH_TIMEOUT(decodes_running_on("wide1080.mp4") > 0, 20000);
    app->open_file_answer = fixture("plain.mp4");
    app->add_one_file();
    // The old picture stays while the new video is read.
    QTRY_COMPARE_WITH_TIMEOUT(app->current_path, fixture("plain.mp4"), 20000);
    // Watched until the new picture has been on screen for 1.5 s.
    QElapsedTimer watch;
    watch.start();
    qint64 seen_at = -1;
    while (watch.elapsed() < 30000 && (seen_at < 0 || watch.elapsed() - seen_at < 1500)) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      const QPixmap shown = app->preview_label->pixmap();
      if (shown.isNull() || app->preview->busy()) continue;  // the last picture, while the new one comes
      QCOMPARE(shown.size(), QSize(320, 240));
      if (seen_at < 0) seen_at = watch.elapsed();
    }
    QVERIFY(seen_at >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(decodes_running_on("wide1080.mp4"), 0, 5000);
  }

  void closing_the_window_ends_the_decodes() {
    load("wide1080.mp4");
    QTRY_VERIFY_WITH_TIMEOUT(decodes_running_on("wide1080.mp4") > 0, 20000);
    app.reset();
    QTRY_COMPARE_WITH_TIMEOUT(decodes_running_on("wide1080.mp4"), 0, 5000);
  }

  void ffplay_starts_detached_at_the_current_time() {
    QTemporaryDir tools;
    write_recorder(tools, "ffplay");
    load("plain.mp4");
    refresh_with("1.2345");  // frame 31, from 1.24 s
    {
      PathFirst path(tools.path());
      app->open_ffplay();
    }
    QTRY_VERIFY(!read_log(tools, "ffplay").isEmpty());
    QCOMPARE(read_log(tools, "ffplay"), (QStringList{"-autoexit", "-ss", "1.240", q(fixture("plain.mp4")),
                                                     "/dev/null", "/dev/null"}));
    QVERIFY(app->shown.empty());
    QTest::qWait(200);
    QCOMPARE(zombie_children(), 0);
  }

  void ffplay_that_cannot_start() {
    load("plain.mp4");
    QTemporaryDir empty;
    const QByteArray old = qgetenv("PATH");
    qputenv("PATH", empty.path().toUtf8());
    app->open_ffplay();
    qputenv("PATH", old);
    QCOMPARE(app->shown.size(), 1u);
    QCOMPARE(app->shown[0].title, std::string("无法打开 ffplay"));
    QVERIFY(!app->shown[0].text.empty());
  }

  void open_output_folder_starts_the_file_manager() {
    QTemporaryDir tools;
    write_recorder(tools, "xdg-open");
    PathFirst path(tools.path());
    app->out_dir.set("   ");
    app->open_output_folder();  // blank: nothing
    QTest::qWait(200);
    QVERIFY(read_log(tools, "xdg-open").isEmpty());
    app->out_dir.set("  /srv/my edits  ");
    app->open_output_folder();
    QTRY_VERIFY(!read_log(tools, "xdg-open").isEmpty());
    QCOMPARE(read_log(tools, "xdg-open").first(), QString("/srv/my edits"));
    QVERIFY(app->shown.empty());
  }

  void open_output_folder_failure() {
    QTemporaryDir empty;
    const QByteArray old = qgetenv("PATH");
    qputenv("PATH", empty.path().toUtf8());
    app->out_dir.set("/srv");
    app->open_output_folder();
    qputenv("PATH", old);
    QCOMPARE(app->shown.size(), 1u);
    QCOMPARE(app->shown[0].title, std::string("无法打开输出目录"));
  }
};

QTEST_MAIN(PreviewTest)
#include "test_preview.moc"
