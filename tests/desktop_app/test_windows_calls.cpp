// The desktop program's Windows paths through its own actions: ffplay
// started detached with the video's UTF-8 path, and the failures of the
// shell and of a start reported in the program's boxes. Built only for
// Windows.
#include <QtTest>

#include <filesystem>
#include <string>
#include <vector>

#include "media_tools/ffmpeg/tool_path.h"
#include "tests/desktop_app/recording_app.h"
#include "tests/tools/fake_tools.h"
#include "tests/tools/scratch_dir.h"

using vidprune::testing::FakeTools;
using vidprune::testing::RecordingApp;

class WindowsCallsTest : public QObject {
  Q_OBJECT

 private slots:
  void ffplay_starts_detached_with_the_videos_path() {
    FakeTools tools;
    tools.install("ffplay", "args " + tools.file("ffplay-args") + "\ntouch " + tools.file("ffplay-ran"));
    RecordingApp app;
    // Blanks, Chinese and a leading dash: one argument each, unchanged.
    const std::string video = "C:\\视频 剪辑\\-片段 1.mp4";
    app.current_path = video;
    app.cur_sec = 1.2345;
    app.open_ffplay();
    QVERIFY(app.shown.empty());
    QVERIFY(tools.made("ffplay-ran"));
    const auto calls = tools.recorded_args("ffplay-args");
    QCOMPARE(calls.size(), std::size_t{1});
    QCOMPARE(calls[0], (std::vector<std::string>{"-autoexit", "-ss", "1.234", vidprune::tool_file_arg(video)}));
  }

  void ffplay_that_cannot_start() {
    FakeTools tools;  // alone on PATH, and holding no ffplay
    tools.only_on_path();
    RecordingApp app;
    app.current_path = "C:\\videos\\clip.mp4";
    app.open_ffplay();
    QCOMPARE(app.shown.size(), std::size_t{1});
    QCOMPARE(app.shown[0].title, std::string("无法打开 ffplay"));
    QVERIFY(!app.shown[0].text.empty());
  }

  void output_folder_that_is_not_there() {
    const vidprune::testing::ScratchDir scratch("calls");
    const std::string missing = scratch.file("vidprune 没有的输出");
    RecordingApp app;
    app.out_dir.set(missing);
    app.open_output_folder();
    QCOMPARE(app.shown.size(), std::size_t{1});
    QCOMPARE(app.shown[0].title, std::string("无法打开输出目录"));
    QVERIFY(!app.shown[0].text.empty());
  }
};

QTEST_MAIN(WindowsCallsTest)
#include "test_windows_calls.moc"
