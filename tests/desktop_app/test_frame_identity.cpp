// What you see is what is cut, through the window as a user works it: the
// picture the preview shows for a time is the frame that a rule added there
// deletes, the steps land on consecutive frames, and frame rules name frames
// of the loaded video. Real ffmpeg on the index-coded videos.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "edit_engine/rules/time_text.h"
#include "media_tools/text/text.h"
#include "recording_app.h"
#include "tests/edit_engine/frame_index.h"
#include "tests/preview/index_picture.h"

using vidprune::testing::fixture;
using vidprune::testing::RecordingApp;

namespace {

constexpr int HANG_GUARD_MS = 30000;

}  // namespace

class FrameIdentityTest : public QObject {
  Q_OBJECT

  std::unique_ptr<RecordingApp> app;

  // The picture of the latest request is on screen.
  bool latest_picture_shown() const {
    return !app->preview_label->pixmap().isNull() && app->preview->latest_shown();
  }
  int shown_index() const { return vidprune::testing::index_shown(*app->preview->_last_im()); }

  void load(const std::string& name) {
    app->open_file_answer = fixture(name);
    app->add_one_file();
    QTRY_VERIFY_WITH_TIMEOUT(app->current_path == fixture(name) && latest_picture_shown(), HANG_GUARD_MS);
  }

  // A run of the frame rules leaves every frame of the loaded video but the
  // `shown` ones (the output of the video named `stem`).
  void run_deletes_exactly(const std::string& stem, const std::set<int>& shown) {
    QTemporaryDir out;
    app->out_dir.set(out.path().toStdString());
    app->keep_audio.set(false);
    app->start();
    QTRY_VERIFY_WITH_TIMEOUT(!app->processing, HANG_GUARD_MS);
    QVERIFY(app->shown.empty());
    std::vector<int> kept;
    for (int i = 0; i < app->timeline.count(); ++i)
      if (!shown.count(i)) kept.push_back(i);
    const QString output = out.filePath(QString::fromStdString(stem + "_删单帧.mp4"));
    QCOMPARE(vidprune::testing::frame_indices(output.toStdString()), kept);
  }

  // The position and the picture are frame `frame`.
  void expect_at(int frame) {
    QTRY_VERIFY_WITH_TIMEOUT(latest_picture_shown(), HANG_GUARD_MS);
    QCOMPARE(shown_index(), frame);
    QCOMPARE(app->cur_frame, frame);
    QCOMPARE(app->cur_sec, app->timeline.start(frame));
    QCOMPARE(app->time_entry->text(), QString::fromStdString(vidprune::format_time(app->timeline.start(frame))));
    QCOMPARE(app->frame_label->text(), QString("第 %1 帧").arg(frame));
  }

 private slots:
  void init() { app = std::make_unique<RecordingApp>(); }
  void cleanup() { app.reset(); }

  // Times spread over every fraction of a frame, typed to the microsecond:
  // the preview shows the frame whose start is nearest (halves to the even
  // frame, as the job counts), a rule is added from the preview, and the run
  // deletes exactly the frames that were shown.
  void the_picture_shown_is_the_frame_deleted_data() {
    QTest::addColumn<QString>("video");
    QTest::addColumn<double>("fps");
    QTest::newRow("25 fps") << "index25.mp4" << 25.0;
    QTest::newRow("29.97 fps") << "index30.mp4" << 30000.0 / 1001.0;
    QTest::newRow("30 fps") << "index30fps_gop15.mp4" << 30.0;
  }
  void the_picture_shown_is_the_frame_deleted() {
    QFETCH(QString, video);
    QFETCH(double, fps);
    load(video.toStdString());
    std::set<int> shown;
    for (int k : {1, 2, 13, 44})
      for (double fraction : {0.0, 0.3, 0.5, 0.7, 0.99}) {
        const std::string typed = vidprune::format_fixed((k + fraction) / fps, 6);
        const int frame = static_cast<int>(std::nearbyint(*vidprune::parse_double(typed) * fps));
        app->time_entry->setText(QString::fromStdString(typed));
        app->_invoke(vidprune::UiAction::RefreshPreview);
        expect_at(frame);
        app->_invoke(vidprune::UiAction::AddPointFromPreview);
        shown.insert(frame);
      }

    run_deletes_exactly(video.chopped(4).toStdString(), shown);
  }

  // Frames at their own times (25, then 50, then about 17 fps): a time a
  // fifth into a frame's interval shows that frame, four fifths in the next;
  // the steps cross the changes of rate frame by frame; the run deletes
  // exactly the frames shown.
  void uneven_frames_shown_are_the_frames_deleted() {
    load("index_vfr.mp4");
    const vidprune::CmdResult listing =
        vidprune::run_cmd({"ffprobe", "-v", "error", "-show_entries", "packet=pts_time", "-of", "csv=p=0",
                           fixture("index_vfr.mp4")});
    std::vector<double> starts;
    for (const QString& line : QString::fromStdString(listing.out).split('\n', Qt::SkipEmptyParts))
      starts.push_back(line.toDouble());
    std::sort(starts.begin(), starts.end());
    QCOMPARE(app->timeline.count(), static_cast<std::int64_t>(starts.size()));

    std::set<int> shown;
    for (int k : {3, 24, 25, 37, 49, 50, 61})
      for (double fraction : {0.2, 0.8}) {
        const double t = starts[k] + fraction * (starts[k + 1] - starts[k]);
        app->time_entry->setText(QString::fromStdString(vidprune::format_fixed(t, 6)));
        app->_invoke(vidprune::UiAction::RefreshPreview);
        const int frame = fraction < 0.5 ? k : k + 1;
        expect_at(frame);
        app->_invoke(vidprune::UiAction::AddPointFromPreview);
        shown.insert(frame);
      }
    app->time_entry->setText(QString::fromStdString(vidprune::format_fixed(starts[47], 6)));
    app->_invoke(vidprune::UiAction::RefreshPreview);
    expect_at(47);
    for (int frame = 48; frame <= 53; ++frame) {
      app->_invoke(vidprune::UiAction::NudgeFrameForward);
      expect_at(frame);
    }

    run_deletes_exactly("index_vfr", shown);
  }

  // One-frame steps move one index each way, waited for one by one and in a
  // burst, across the keyframes at frames 15 and 30; Left after a typed time
  // starts from the frame shown; tenth-of-a-second steps land on the frame
  // nearest the new time.
  void steps_land_on_consecutive_frames() {
    load("index30fps_gop15.mp4");
    app->time_entry->setText("0.39");  // 11.7 frames in
    app->_invoke(vidprune::UiAction::RefreshPreview);
    expect_at(12);
    for (int frame = 13; frame <= 18; ++frame) {
      app->_invoke(vidprune::UiAction::NudgeFrameForward);
      expect_at(frame);
    }
    for (int frame = 17; frame >= 10; --frame) {
      app->_invoke(vidprune::UiAction::NudgeFrameBack);
      expect_at(frame);
    }
    for (int i = 0; i < 22; ++i) app->_invoke(vidprune::UiAction::NudgeFrameForward);
    expect_at(32);
    app->_invoke(vidprune::UiAction::NudgeTimeForward);  // 1.1667 s: frame 35
    expect_at(35);
    app->_invoke(vidprune::UiAction::NudgeTimeBack);
    expect_at(32);
  }

  // 29.97 fps: a step of 0.033 s would fall a frame behind within 30 steps.
  void many_steps_do_not_drift() {
    load("index30.mp4");
    const int last = static_cast<int>(app->timeline.count()) - 1;
    for (int i = 0; i < last; ++i) app->_invoke(vidprune::UiAction::NudgeFrameForward);
    expect_at(last);
    QCOMPARE(app->time_entry->text(), QString("00:02.970"));
    for (int i = 0; i < last; ++i) app->_invoke(vidprune::UiAction::NudgeFrameBack);
    expect_at(0);
  }

  // A frame rule names a frame of the loaded video: one it cannot hold is
  // refused with the reason, and each rule shows the frame it deletes.
  void frame_rules_name_frames_of_the_video() {
    load("index25.mp4");
    const struct {
      const char* typed;
      const char* refusal;  // none: added
    } cases[] = {
        {"99:99", "时间点 6039.000s 不在视频内（视频时长 00:10.000），无法删除该帧。"},
        {"-1", "时间点 -1.000s 不在视频内（视频时长 00:10.000），无法删除该帧。"},
        {"10", "时间点 10.000s 不在视频内（视频时长 00:10.000），无法删除该帧。"},
        {"2.05", nullptr},
        {"9.99", nullptr},
    };
    for (const auto& c : cases) {
      app->shown.clear();
      app->point_entry->setText(c.typed);
      app->_invoke(vidprune::UiAction::AddPoint);
      if (c.refusal) {
        QCOMPARE(app->shown.size(), std::size_t{1});
        QCOMPARE(app->shown[0].kind, std::string("warning"));
        QCOMPARE(app->shown[0].title, std::string("提示"));
        QCOMPARE(app->shown[0].text, std::string(c.refusal));
      } else {
        QVERIFY(app->shown.empty());
      }
    }
    QCOMPARE(app->rules->frame_points, (std::vector<double>{2.05, 9.99}));
    QCOMPARE(app->points_box->count(), 2);
    QCOMPARE(app->points_box->item(0)->text(), QString("00:02.050 (2.050s)  第 51 帧"));  // 51.25 frames in
    QCOMPARE(app->points_box->item(1)->text(), QString("00:09.990 (9.990s)  第 249 帧"));  // the last frame
  }
};

QTEST_MAIN(FrameIdentityTest)
#include "test_frame_identity.moc"
