// The program's start-up check, run as a child process without a display.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>

#include "desktop_app/app/startup.h"
#include "media_tools/ffmpeg/tool_check.h"
#include "tests/tools/fake_tools.h"

using vidprune::testing::FakeTools;

namespace {

// Runs the program's executable against fake ffmpeg and ffprobe scripts, then checks its exit
// code, the one line it prints and whether ffprobe was reached. Each table row describes the two
// scripts and the expected outcome. The remaining tests call the tool check and the box text
// directly in the test's own process.
const QString CONSOLE_PREFIX = "请安装 FFmpeg/FFprobe 并加入 PATH： ";

struct Run {
  int exit_code;
  QString out;
};

// Runs the program with only `path` on PATH and no display of any kind.
Run run_program(const QString& path, const QString& platform = {}) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("PATH", path);
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  // Dropped so that a platform set for the test run itself does not reach the child; only a row
  // that names one sets it again.
  env.remove("QT_QPA_PLATFORM");
  if (!platform.isEmpty()) env.insert("QT_QPA_PLATFORM", platform);
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(VIDPRUNE_DESKTOP_EXE, {});
  // A program stuck behind a box nobody can close would never end, so it is killed after 30
  // seconds, and the second wait lets it finish before p is destroyed.
  if (!p.waitForFinished(30000)) {
    p.kill();
    p.waitForFinished();
    return {-1, "timed out"};
  }
  // After a crash the exit code means nothing, so -2 stands in for it, distinct from the -1 of a
  // timeout.
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
          QString::fromUtf8(p.readAllStandardOutput())};
}

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  void failed_check_data() {
    QTest::addColumn<QString>("ffmpeg");   // script, or "-" for no ffmpeg
    QTest::addColumn<QString>("ffprobe");
    QTest::addColumn<QString>("reason");   // empty: the system's own text
    QTest::addColumn<bool>("probe_runs");
    QTest::addColumn<QString>("platform");
    // The check stops at the first tool that fails, so ffprobe must not have run here.
    QTest::newRow("no ffmpeg") << "-" << "" << "" << false << "";
    QTest::newRow("ffmpeg fails") << "exit 1" << "" << "FFmpeg 不可用" << false << "";
    QTest::newRow("ffprobe fails") << "" << "exit 3" << "FFprobe 不可用" << true << "";
    QTest::newRow("no ffprobe") << "" << "-" << "" << false << "";
    // A platform nobody can see counts as no display: the box would wait for ever.
    QTest::newRow("offscreen") << "exit 1" << "" << "FFmpeg 不可用" << false << "offscreen";
  }

  void failed_check() {
    QFETCH(QString, ffmpeg);
    QFETCH(QString, ffprobe);
    QFETCH(QString, reason);
    QFETCH(bool, probe_runs);
    QFETCH(QString, platform);
    FakeTools tools;
    const std::string marker = tools.file("ffprobe-ran");
    if (ffmpeg != "-") tools.install("ffmpeg", ffmpeg.toStdString());
    // The marker is made before the row's own commands, so an ffprobe that ends with "exit 3"
    // still leaves proof that it ran.
    if (ffprobe != "-") tools.install("ffprobe", "touch " + marker + "\n" + ffprobe.toStdString());

    const Run run = run_program(QString::fromStdString(tools.dir().string()), platform);

    QCOMPARE(run.exit_code, 1);
    QVERIFY2(run.out.startsWith(CONSOLE_PREFIX), qPrintable(run.out));
    QVERIFY(run.out.endsWith("\n") && run.out.count("\n") == 1);
    // Cuts off the prefix and the final newline, leaving the reason alone.
    const QString said = run.out.mid(CONSOLE_PREFIX.size()).chopped(1);
    // The system's wording varies, so it only has to be there.
    if (reason.isEmpty())
      QVERIFY2(!said.trimmed().isEmpty(), "the system's error text is missing");
    else
      QCOMPARE(said, reason);
    QCOMPARE(std::filesystem::exists(marker), probe_runs);
  }

  void tools_that_work_pass_the_check() {
    FakeTools tools;  // first on PATH
    tools.install("ffmpeg", "exit 0");
    tools.install("ffprobe", "exit 0");
    QCOMPARE(vidprune::check_tools(), std::nullopt);
  }

  void box_text_puts_the_reason_on_its_own_line() {
    QCOMPARE(vidprune::startup_box_text("FFprobe 不可用"),
             std::string("请先安装 FFmpeg/FFprobe 并加入系统 PATH。\nFFprobe 不可用"));
    QCOMPARE(std::string(vidprune::STARTUP_BOX_TITLE), std::string("环境检查失败"));
  }
};

// Creates no GUI application, so the test itself needs no display either.
QTEST_GUILESS_MAIN(StartupTest)
#include "test_startup.moc"
