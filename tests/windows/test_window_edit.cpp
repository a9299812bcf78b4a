// The desktop program on Qt's real Windows platform (under Wine on a virtual
// display) with the Windows FFmpeg programs: a user's edit through the
// window's own controls, checked frame by frame, and the external preview,
// whose ffplay window the script around this test looks for. Built only for
// Windows.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <string>

#include "media_tools/text/utf8_path.h"
#include "tests/desktop_app/recording_app.h"
#include "tests/edit_engine/frame_index.h"

using vidprune::testing::RecordingApp;

namespace {

constexpr int HANG_GUARD_MS = 60000;

QPushButton* button(const RecordingApp& app, const char* text) {
  for (QPushButton* b : app.findChildren<QPushButton*>())
    if (b->text() == QString::fromUtf8(text)) return b;
  return nullptr;
}

// The loaded video's first picture is on screen.
bool picture_shown(const RecordingApp& app) {
  return !app.preview_label->pixmap().isNull() && app.preview->latest_shown();
}

void type_into(QLineEdit* field, const char* text) {
  field->clear();
  QTest::keyClicks(field, QString::fromUtf8(text));
}

// The folder the user's video and outputs lie in: Chinese and a blank.
std::string user_folder(const QTemporaryDir& dir) {
  const std::string folder = dir.path().toStdString() + "/测试 视频";
  std::filesystem::create_directories(vidprune::native_path(folder));
  return folder;
}

}  // namespace

class WindowEditTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QString("windows")); }

  // Open, a range typed and added, a frame typed and added, "开始处理":
  // the output holds exactly the frames the edit keeps.
  void edits_a_video_through_the_window() {
    QTemporaryDir dir;
    const std::string folder = user_folder(dir);
    const std::string video = folder + "/源视频.mp4";
    std::filesystem::copy_file(vidprune::native_path(vidprune::testing::fixture("index25.mp4")),
                               vidprune::native_path(video));
    RecordingApp app;
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    app.open_file_answer = video;
    QTest::mouseClick(button(app, "打开视频…"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(picture_shown(app), HANG_GUARD_MS);

    type_into(app.range_start, "1");
    type_into(app.range_end, "2");
    QTest::mouseClick(button(app, "添加区间"), Qt::LeftButton);
    type_into(app.point_entry, "3");
    QTest::mouseClick(button(app, "添加时间点"), Qt::LeftButton);
    QTest::mouseClick(app.start_btn, Qt::LeftButton);
    QVERIFY(app.processing);
    QTRY_VERIFY_WITH_TIMEOUT(!app.processing, HANG_GUARD_MS);
    QVERIFY2(app.shown.empty(), app.shown.empty() ? "" : app.shown[0].text.c_str());

    // Frames 25..49 go with the range; 3 s is frame 75 of the source.
    using vidprune::testing::frame_indices;
    using vidprune::testing::joined;
    using vidprune::testing::span_of;
    const std::string both = folder + "/源视频_删时间段_删单帧.mp4";
    QCOMPARE(frame_indices(both), joined({span_of(0, 25), span_of(50, 75), span_of(76, 250)}));
    QCOMPARE(frame_indices(folder + "/源视频_删时间段.mp4"), joined({span_of(0, 25), span_of(50, 250)}));
  }

  // "外部预览(ffplay)" starts ffplay.exe on the video; it plays to its end
  // (-autoexit), while the script around this test finds its window.
  void external_preview_starts_ffplay() {
    QTemporaryDir dir;
    const std::string video = user_folder(dir) + "/vidprune-ffplay-check.mp4";
    std::filesystem::copy_file(vidprune::native_path(vidprune::testing::fixture("plain.mp4")),
                               vidprune::native_path(video));
    RecordingApp app;
    app.show();
    app.open_file_answer = video;
    app.add_one_file();
    QTRY_VERIFY_WITH_TIMEOUT(picture_shown(app), HANG_GUARD_MS);
    dir.setAutoRemove(false);  // ffplay still reads it
    QTest::mouseClick(button(app, "外部预览(ffplay)"), Qt::LeftButton);
    QVERIFY2(app.shown.empty(), app.shown.empty() ? "" : app.shown[0].text.c_str());
  }
};

QTEST_MAIN(WindowEditTest)
#include "test_window_edit.moc"
