// Making a file the current video (dialog and drops), the drop payload, and
// the output folder, on the generated videos and the real ffprobe/ffmpeg.
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <optional>

#include "child_processes.h"
#include "desktop_app/app/edit_json.h"
#include "desktop_app/widgets/preview_box.h"
#include "desktop_app/widgets/seconds_slider.h"
#include "desktop_app/widgets/task_table.h"
#include "edit_engine/rules/time_text.h"
#include "loaded_video.h"
#include "edit_engine/jobs/source_facts.h"
#include "media_tools/ffmpeg/probe.h"
#include "recording_app.h"
#include "tests/tools/fake_tools.h"

using vidprune::testing::fixture;
using vidprune::testing::RecordingApp;
using vidprune::testing::Shown;
using Paths = std::vector<std::string>;

// The `paths` column of split_drop_paths_data() and the matching QFETCH go through Qt's metatype
// system, which has to know the type. The declaration stands at global scope, outside the unnamed
// namespace, as the macro needs.
Q_DECLARE_METATYPE(Paths)

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// A copy of a fixture under another name (ffprobe reads the content only).
std::string copy_as(const QTemporaryDir& dir, const std::string& name, const std::string& as) {
  // QFile::copy does not overwrite an existing target, so a test that makes several copies in one
  // folder gives them different names. The copy lives only as long as `dir`.
  const QString target = dir.filePath(q(as));
  QFile::copy(q(fixture(name)), target);
  return target.toStdString();
}

// Drops the mime data onto the widget as the window system would.
void drop(QWidget* target, QMimeData* data) {
  // The enter event has to come first: Qt delivers a drop to the widget that accepted the drag
  // entering it. sendEvent() calls the handlers before it returns, so both accepted flags can be
  // read at once. A failed QVERIFY here leaves only this helper, not the test that called it.
  const QPointF at(target->width() / 2.0, target->height() / 2.0);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  QVERIFY(enter.isAccepted());
  QDropEvent dropped(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &dropped);
  QVERIFY(dropped.isAccepted());
}

void drop_files(QWidget* target, const Paths& paths) {
  // The payload can live on the stack because drop() sends its events synchronously. The order of
  // `paths` is kept in the URL list, which the tests on "first video" and "first item" depend on.
  QMimeData data;
  QList<QUrl> urls;
  for (const std::string& p : paths) urls << QUrl::fromLocalFile(q(p));
  data.setUrls(urls);
  drop(target, &data);
}

int probes_running() { return vidprune::testing::tools_running("ffprobe"); }

}  // namespace

// The tests steer the window by setting the answers its dialogs will give (`open_file_answer`,
// `directory_answer`, `choice_answer`) and then read what it recorded: `asked` for dialogs and
// questions, `shown` for messages. A probe's result arrives through the event loop, so its effects
// are awaited with the QTRY macros instead of being read straight after add_one_file().
class LoadingTest : public QObject {
  Q_OBJECT

  std::unique_ptr<RecordingApp> app;

 private slots:
  // QtTest calls init() and cleanup() around each data row as well as each plain test, so no row
  // sees the inputs, rules or recorded messages of the window before it.
  void init() { app = std::make_unique<RecordingApp>(); }
  void cleanup() { app.reset(); }

  void loading_shows_the_facts_then_the_first_frame() {
    const std::string path = fixture("ntsc.mp4");
    // A position left over from earlier work. Without it the checks for zero further down would
    // pass even if loading never reset the position.
    app->time_entry->setText("00:01.000");
    app->cur_sec = 1.0;
    LOAD_AND_WAIT(app, path);
    QCOMPARE(app->asked, std::vector<std::string>{"选择视频文件"});
    QCOMPARE(app->inputs, Paths{path});
    QCOMPARE(app->current_path, path);
    QCOMPARE(app->current_fps, 30000.0 / 1001.0);
    const double dur = vidprune::probe_media(path).duration();
    QCOMPARE(app->current_dur, dur);
    QCOMPARE(app->file_name_var.get(), std::string("ntsc.mp4"));
    QCOMPARE(app->file_info_var.get(), "时长：" + vidprune::format_time(dur) + "    帧率：29.970 fps");
    QCOMPARE(app->cur_sec, 0.0);
    QCOMPARE(app->time_entry->text(), QString("00:00.000"));
    QCOMPARE(app->slider->seconds(), 0.0);
    // The slider holds whole ticks, so its maximum is the duration rounded to the nearest tick.
    // Comparing with the raw duration would fail for any video that does not end on a tick.
    QCOMPARE(app->slider->maximum_seconds(), std::round(dur * vidprune::SecondsSlider::TICKS_PER_SECOND) / vidprune::SecondsSlider::TICKS_PER_SECOND);
    // 640x360 is grabbed at 480 wide and already fits 480x270.
    QCOMPARE(app->preview_label->pixmap().size(), QSize(480, 270));
    QCOMPARE(app->preview_label->text(), QString());
    QCOMPARE(app->preview->_last_im()->width, 480);
    QVERIFY(app->shown.empty());
  }

  // The window's facts and the frame cache's picture size come from one
  // ffprobe run and the frames from one listing of the picture's packets: a
  // recording ffprobe answers for the real video, and the first frame and
  // the cache's first decoded pictures come after it.
  void loading_probes_once() {
    const std::string path = fixture("plain.mp4");
    vidprune::testing::FakeTools tools;
    // The fake writes down its arguments and gives the same canned answer to any call. The figures
    // checked below, 5.0 s and 25 fps, therefore come from this text and not from the real file.
    tools.install("ffprobe",
                  "args $DIR/probes.jsonl\n"
                  "out {\"format\": {\"duration\": \"5.000000\", \"format_name\": \"mov,mp4,m4a,3gp,3g2,mj2\"}, "
                  "\"streams\": [{\"codec_type\": \"video\", \"codec_name\": \"h264\", \"avg_frame_rate\": \"25/1\", "
                  "\"width\": 320, \"height\": 240}, {\"codec_type\": \"audio\", \"codec_name\": \"aac\"}]}\n");
    LOAD_AND_WAIT(app, path);
    // Waits until the cache holds decoded pictures before the calls are counted. Counting earlier
    // could miss a further probe made on the way to those pictures.
    QTRY_VERIFY_WITH_TIMEOUT(app->preview->cache().bytes() > 0, 20000);
    QCOMPARE(app->current_dur, 5.0);
    QCOMPARE(app->current_fps, 25.0);
    const auto probes = tools.recorded_args("probes.jsonl");
    QCOMPARE(probes.size(), 2u);  // side by side, in either order
    QCOMPARE(probes[0].back(), path);
    QCOMPARE(probes[1].back(), path);
    // The stream selector `v:0` tells the packet listing from the query for the facts. The two
    // results are compared with !=, which for booleans means exactly one of the runs is the
    // listing, whichever was recorded first.
    const auto lists_packets = [](const std::vector<std::string>& run) {
      return std::find(run.begin(), run.end(), "v:0") != run.end();
    };
    QVERIFY(lists_packets(probes[0]) != lists_packets(probes[1]));
  }

  void dialog_offers_every_video_type_and_any_file() {
    // No answer has been set, so the dialog counts as cancelled and nothing is loaded, but the
    // filter it was opened with is still recorded.
    app->add_one_file();
    const std::string filter = app->open_file_filter;
    QVERIFY2(filter.starts_with("视频文件 (*.mp4 "), filter.c_str());
    // Only the text before the first `;;` is searched, so the extension has to be in the main
    // video group. Finding it in the group of other formats that follows would not do.
    for (const char* ext : {"*.mkv", "*.ts", "*.mts", "*.m2ts", "*.mpg", "*.3gp", "*.webm"})
      QVERIFY2(filter.substr(0, filter.find(";;")).find(ext) != std::string::npos, ext);
    QVERIFY(filter.find(";;其他视频格式 (") != std::string::npos);
    QVERIFY(filter.ends_with(";;所有文件 (*)"));
  }

  // Whatever the dialog gives is read; what is no video says why.
  void dialog_choices_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("content");  // a fixture, or text
    QTest::addColumn<QString>("refusal");  // empty: it loads
    QTest::newRow("extension in capitals") << "Scene.MP4" << "ntsc.mp4" << "";
    QTest::newRow("mkv") << "clip.mkv" << "ntsc.mp4" << "";
    for (const char* ext : {".ts", ".mts", ".m2ts", ".mpg", ".3gp"})
      QTest::newRow(ext) << QString("clip") + ext << "ntsc.mp4" << "";
    QTest::newRow("a video under another name") << "notes.txt" << "ntsc.mp4" << "";
    // A refusal ending in a line break is only the start of the message: the reason after it comes
    // from the tool and is not fixed here. The rows for the audio file and the picture give the
    // window's own reason in full.
    QTest::newRow("text") << "notes.txt" << "" << "无法载入“notes.txt”：\n";
    QTest::newRow("text named as a video") << "fake.ts" << "" << "无法载入“fake.ts”：\n";
    QTest::newRow("an audio file") << "song.m4a" << "audioonly.m4a"
                                   << QString("无法载入“song.m4a”：\n") + vidprune::NO_VIDEO_STREAM;
    QTest::newRow("a picture") << "photo.png" << "still.png" << QString("无法载入“photo.png”：\n") + vidprune::STILL_IMAGE;
  }
  void dialog_choices() {
    QFETCH(QString, name);
    QFETCH(QString, content);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    // A good video is loaded first, so that a refused choice can be shown to leave it in place.
    const std::string first = fixture("plain.mp4");
    LOAD_AND_WAIT(app, first);
    std::string path;
    if (content.isEmpty()) {
      path = dir.filePath(name).toStdString();
      QFile file(q(path));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("just some text\n");
    } else {
      path = copy_as(dir, content.toStdString(), name.toStdString());
    }
    app->open_file_answer = path;
    app->add_one_file();
    if (refusal.isEmpty()) {
      // The path still names the first video until the new load succeeds, so its change marks the
      // end of loading. A refused file never changes it, which is why the other branch waits for
      // the message instead.
      QTRY_COMPARE_WITH_TIMEOUT(app->current_path, path, 20000);
      QCOMPARE(app->inputs, Paths{path});
      QCOMPARE(app->file_name_var.get(), name.toStdString());
      QVERIFY(app->shown.empty());
    } else {
      QTRY_COMPARE_WITH_TIMEOUT(app->shown.size(), 1u, 20000);
      QCOMPARE(app->shown[0].title, std::string("读取失败"));
      QVERIFY2(app->shown[0].text.starts_with(refusal.toStdString()), app->shown[0].text.c_str());
      // A message must say more than the expected opening, unless that opening is already a whole
      // sentence ending in a full stop. This catches a refusal that names the file but gives no
      // reason.
      QVERIFY(app->shown[0].text.size() > refusal.toStdString().size() || refusal.endsWith("。"));
      // The loaded video stays, only the inputs are gone.
      QVERIFY(app->inputs.empty());
      QCOMPARE(app->current_path, first);
      QCOMPARE(app->file_name_var.get(), std::string("plain.mp4"));
      QVERIFY(vidprune::testing::preview_shown(*app));
    }
  }

  // A file cut short (half of a faststart MP4, as an interrupted download
  // leaves it) loads as far as it can be read, and says so.
  void a_file_cut_short_says_what_can_be_read() {
    QTemporaryDir dir;
    const QString whole = dir.filePath("whole.mp4");
    QProcess ffmpeg;
    // With `+faststart` the MP4 index stands before the media data, so the first half of the file
    // still has it and can be read. By default the index is written last, and the cut would remove
    // it. `-c copy` repackages the streams without encoding them again.
    ffmpeg.start("ffmpeg", {"-v", "error", "-i", q(fixture("plain.mp4")), "-c", "copy", "-movflags", "+faststart", whole});
    QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    QFile in(whole);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    const std::string cut = dir.filePath("cut.mp4").toStdString();
    QFile out(q(cut));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes.left(bytes.size() / 2));
    // Closed before the load so that all bytes are on disk when ffprobe opens the file by its
    // path.
    out.close();

    app->open_file_answer = cut;
    app->add_one_file();
    QTRY_COMPARE_WITH_TIMEOUT(app->current_path, cut, 20000);
    // The bounds are wide because half the bytes need not hold half the playing time. They only
    // rule out a duration near zero and the full 5 s.
    QVERIFY(app->current_dur > 0.5 && app->current_dur < 4.5);  // of the 5 s, what can be read
    QCOMPARE(app->shown.size(), 1u);
    QCOMPARE(app->shown[0].kind, std::string("warning"));
    QCOMPARE(app->shown[0].title, std::string("文件不完整"));
    QVERIFY2(app->shown[0].text.starts_with("“cut.mp4”：文件不完整：只有前 "), app->shown[0].text.c_str());
    QVERIFY2(app->file_info_var.get().find("    文件不完整：只有前 ") != std::string::npos, app->file_info_var.get().c_str());

    // A whole file after it shows its facts alone.
    LOAD_AND_WAIT(app, fixture("plain.mp4"));
    QTRY_COMPARE_WITH_TIMEOUT(app->current_path, fixture("plain.mp4"), 20000);
    QVERIFY(app->file_info_var.get().find("文件不完整") == std::string::npos);
    // Still the one message from the cut file: the whole file added none.
    QCOMPARE(app->shown.size(), 1u);
  }

  // Rules made on one video, another loaded: the window asks, and the lines
  // name the frames of the video loaded, whatever the answer.
  void rules_of_another_video_data() {
    QTest::addColumn<int>("answer");  // the button's index; -1: the box closed
    QTest::addColumn<bool>("kept");
    // The indexes follow the order of the buttons offered, keep and then clear. Closing the box
    // without an answer has the same effect as clearing.
    QTest::newRow("keep") << 0 << true;
    QTest::newRow("clear") << 1 << false;
    QTest::newRow("closed") << -1 << false;
  }
  void rules_of_another_video() {
    QFETCH(int, answer);
    QFETCH(bool, kept);
    using vidprune::RuleSet;
    using vidprune::testing::lines;
    LOAD_AND_WAIT(app, fixture("index25.mp4"));  // 10 s at 25 fps
    // The times are chosen against the second video's 3.003 s: the point at 2.0 and the range from
    // 1.0 to 2.0 fit, the point at 8.0 lies past the end, and the range from 2.5 to 9.0 crosses
    // it.
    app->rules->add_point(2.0);
    app->rules->add_point(8.0);
    app->rules->add_range(1.0, 2.0);
    app->rules->add_range(2.5, 9.0);
    QCOMPARE(lines(app->points_box).at(0), QString("00:02.000 (2.000s)  第 50 帧"));
    const RuleSet made = app->rules->current();

    // The same video again asks nothing.
    app->open_file_answer = fixture("index25.mp4");
    app->add_one_file();
    // The current path already equals this file, so it cannot show that the second load is over.
    // The loader's own state is awaited instead.
    QTRY_VERIFY_WITH_TIMEOUT(!app->loader.loading(), 20000);
    QVERIFY(app->asked.size() == 2 && app->asked[1] == "选择视频文件");
    QVERIFY(app->rules->current() == made);

    app->choice_answer = answer;
    LOAD_AND_WAIT(app, fixture("index30.mp4"));  // 3.003 s at 29.97 fps
    QTRY_COMPARE_WITH_TIMEOUT(app->current_path, fixture("index30.mp4"), 20000);
    // Three file dialogs and one question: the dialogs for the first load, the repeat and the
    // second video, then the question about the rules at index 3.
    QCOMPARE(app->asked.size(), 4u);
    const std::string& question = app->asked[3];
    QVERIFY2(question.starts_with("规则属于另一个视频: 当前的规则（删单帧 2 个，删时间段 2 个）是为“index25.mp4”添加的。\n"
                                  "要把它们用于刚载入的“index30.mp4”吗？"),
             question.c_str());
    // Only the rules that would change are listed. The point at 8.0 s is dropped, and the range
    // from 2.5 s is cut at the video's end, which is shown as its new end once the rules are kept.
    QVERIFY2(question.find("\n  删单帧 00:08.000（去掉）\n  删时间段 00:02.500 → 00:09.000（截到视频结尾）") !=
                 std::string::npos,
             question.c_str());
    QCOMPARE(app->choices_offered, (std::vector<std::string>{"保留规则", "清空规则"}));
    if (kept) {
      QCOMPARE(app->rules->frame_points, std::vector<double>{2.0});
      QCOMPARE(app->rules->range_list.size(), 2u);
      QCOMPARE(app->rules->range_list[1].end, app->current_dur);
    } else {
      QVERIFY(app->rules->current() == RuleSet{});
    }
    // Either answer undoes to the rules as they were, now on this video's frames.
    app->rules->undo();
    QVERIFY(app->rules->current().frame_points == made.frame_points);
    // The frame number is worked out for the video now loaded: 2.0 s × 29.97 = 59.94, so frame 60,
    // where the first video gave 50. A time past the end gets no frame number.
    QCOMPARE(lines(app->points_box),
             (QStringList{"00:02.000 (2.000s)  第 60 帧", "00:08.000 (8.000s)"}));  // 8 s is past its end
    QCOMPARE(app->rules_video, app->current_path);
    // The saved edit names this video and its frames (written at the latest
    // as the window goes).
    const std::string video = app->current_path;
    app.reset();
    QFile saved(vidprune::App::_edit_file_path());
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    QCOMPARE(vidprune::read_saved_edit(bytes).video, video);
    QVERIFY2(bytes.contains("\"frame\": 60"), bytes.constData());
  }

  void cancelled_dialog_changes_nothing() {
    app->inputs = {"/v/a.mp4"};
    app->add_one_file();
    QCOMPARE(app->inputs, Paths{"/v/a.mp4"});
    QVERIFY(app->current_path.empty());
    // The counter is still at its starting value, so the cancelled dialog led to no preview
    // request.
    QCOMPARE(app->preview->_preview_seq(), 0);
  }

  void failed_probe_keeps_the_old_facts() {
    const std::string good = fixture("plain.mp4");
    LOAD_AND_WAIT(app, good);
    const std::string info = app->file_info_var.get();
    const std::string out = app->out_dir.get();
    // Compared again after the failed load: an unchanged number shows that the preview was not
    // asked for a new picture.
    const long long seq = app->preview->_preview_seq();
    QTemporaryDir dir;
    const std::string bad = dir.filePath("broken.mp4").toStdString();
    QFile file(q(bad));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a video");
    file.close();

    // Gives the run at the end of the test something to delete.
    app->rules->range_list = {{1.0, 2.0}};
    app->open_file_answer = bad;
    app->add_one_file();
    // Checked without waiting: the notice is set before add_one_file() returns. The failed load
    // must later put the old facts back in its place.
    QCOMPARE(app->file_info_var.get(), std::string("读取中…"));
    QTRY_COMPARE_WITH_TIMEOUT(app->shown.size(), 1u, 20000);
    QCOMPARE(app->shown[0].title, std::string("读取失败"));
    QVERIFY(!app->shown[0].text.empty());
    // The video loaded before stays, with everything shown for it.
    QCOMPARE(app->current_path, good);
    QCOMPARE(app->current_dur, vidprune::probe_media(good).duration());
    QCOMPARE(app->current_fps, 25.0);
    QCOMPARE(app->file_name_var.get(), std::string("plain.mp4"));
    QCOMPARE(app->file_info_var.get(), info);
    QCOMPARE(app->out_dir.get(), out);
    QCOMPARE(app->preview->_preview_seq(), seq);
    QVERIFY(vidprune::testing::preview_shown(*app));
    // And a run processes it, not the file that could not be read.
    QVERIFY(app->inputs.empty());
    // Sends the run's output into the temporary folder instead of the one beside the fixtures.
    app->out_dir.set(dir.filePath("out").toStdString());
    app->start();
    QVERIFY(app->processing);
    QCOMPARE(app->tree->topLevelItem(0)->text(vidprune::TASK_PATH), q(good));
    // The run is only needed for its task row. It is stopped and awaited so that it is over before
    // `dir` removes the folder it writes to.
    app->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!app->processing, 30000);
  }

  // A probe that never ends (a file on a share that does not answer): the
  // window goes on working, and a second load, or closing the window, ends it.
  void hanging_probe_data() {
    QTest::addColumn<bool>("close");
    QTest::newRow("another video is loaded") << false;
    QTest::newRow("the window is closed") << true;
  }
  void hanging_probe() {
    QFETCH(bool, close);
    const std::string good = fixture("plain.mp4");
    // Held in an optional so that the fake can be taken away in the middle of the test. The path
    // of its call log is copied out first, as it is used as plain text.
    auto tools = std::make_optional<vidprune::testing::FakeTools>();
    tools->install("ffprobe", "args $DIR/calls.jsonl\nsleep 600000\n");
    const std::string calls = tools->file("calls.jsonl");
    app->open_file_answer = "/share/hangs.mp4";
    app->add_one_file();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(q(calls)), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(probes_running(), 2, 20000);  // the facts and the frames, side by side
    // The event loop runs on while the probe hangs.
    bool delivered = false;
    // A queued call runs only when the event loop gets to it, so `delivered` turning true shows
    // that the hanging probes do not block the window's thread.
    QMetaObject::invokeMethod(app.get(), [&] { delivered = true; }, Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(delivered, 20000);
    QCOMPARE(app->file_info_var.get(), std::string("读取中…"));
    QVERIFY(app->current_path.empty());
    tools.reset();  // the real ffprobe again

    if (close) {
      app.reset();
    } else {
      LOAD_AND_WAIT(app, good);
      QCOMPARE(app->current_path, good);
      QCOMPARE(app->inputs, Paths{good});
      QVERIFY(app->shown.empty());
    }
    // Neither fake process ends on its own within the wait, so a count of zero means that the new
    // load or the closing window ended them.
    QTRY_COMPARE_WITH_TIMEOUT(probes_running(), 0, 20000);
  }

  void output_folder_follows_the_first_load_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("start-up default") << "" << true;  // filled in below
    QTest::newRow("another output_edit") << "D:/out/output_edit" << true;
    QTest::newRow("ends with output_edit") << "D:/my_output_edit" << true;
    QTest::newRow("blanks only") << " \t　" << true;
    QTest::newRow("surrounding blanks") << "  D:/out/output_edit  " << true;
    // Blanks around the folder are ignored, but the ending is matched literally and with its case.
    // A separator after the name or capital letters make it a folder the user chose, which stays.
    QTest::newRow("trailing separator") << "D:/out/output_edit/" << false;
    QTest::newRow("other case") << "D:/OUTPUT_EDIT" << false;
    QTest::newRow("chosen folder") << "/srv/edits" << false;
  }
  void output_folder_follows_the_first_load() {
    QFETCH(QString, before);
    QFETCH(bool, replaced);
    if (!before.isEmpty()) app->out_dir.set(before.toStdString());
    // Read back from the window so that the row that leaves the start-up folder alone goes through
    // the same comparison.
    const std::string kept = app->out_dir.get();
    LOAD_AND_WAIT(app, fixture("plain.mp4"));
    QCOMPARE(app->out_dir.get(), replaced ? std::string(VIDPRUNE_FIXTURE_DIR) : kept);
    QCOMPARE(app->out_entry->text(), q(app->out_dir.get()));
  }

  void second_load_keeps_the_first_folder() {
    QTemporaryDir dir;
    LOAD_AND_WAIT(app, fixture("plain.mp4"));
    // The second video lies in another folder, so an output folder that followed every load would
    // show here.
    LOAD_AND_WAIT(app, copy_as(dir, "ntsc.mp4", "b.mp4"));
    QCOMPARE(app->out_dir.get(), std::string(VIDPRUNE_FIXTURE_DIR));
  }

  void drop_on_the_preview_loads_the_first_video() {
    QTemporaryDir dir;
    const std::string text = copy_as(dir, "plain.mp4", "x.txt");
    const std::string mkv = copy_as(dir, "ntsc.mp4", "y.mkv");
    const std::string mp4 = copy_as(dir, "plain.mp4", "z.mp4");
    // Files are picked by name and in order: x.txt is passed over although it holds a real video,
    // and y.mkv is taken before z.mp4.
    drop_files(app->preview_label, {text, mkv, mp4});
    QTRY_COMPARE_WITH_TIMEOUT(app->current_path, mkv, 20000);
    QCOMPARE(app->inputs, Paths{mkv});
    QCOMPARE(app->current_path, mkv);
    QCOMPARE(app->file_name_var.get(), std::string("y.mkv"));
    QTRY_VERIFY_WITH_TIMEOUT(vidprune::testing::preview_shown(*app), 20000);

    // A folder alone: nothing changes, nothing is said.
    app->inputs = {"kept"};
    drop_files(app->preview_box, {dir.path().toStdString()});
    QCOMPARE(app->inputs, Paths{"kept"});
    QCOMPARE(app->current_path, mkv);
    QVERIFY(app->shown.empty());

    // No video by its name: the first file is read, and says why it is none.
    const std::string notes = dir.filePath("notes.txt").toStdString();
    QFile file(q(notes));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("just some text\n");
    file.close();
    drop_files(app->preview_box, {notes, dir.path().toStdString()});
    QTRY_COMPARE_WITH_TIMEOUT(app->shown.size(), 1u, 20000);
    QVERIFY(app->shown[0].text.starts_with("无法载入“notes.txt”："));
    QCOMPARE(app->current_path, mkv);
  }

  void dropped_text_goes_through_the_payload_splitter() {
    QTemporaryDir dir;
    const std::string video = copy_as(dir, "plain.mp4", "片段 一.mp4");
    QMimeData data;
    // The braces hold the name together across its blank; without them it would split into two
    // paths. The second path names nothing that exists and must not disturb the load of the first.
    data.setText(q("{" + video + "} /nowhere/b.mp4"));
    drop(app->preview_label, &data);
    QTRY_COMPARE_WITH_TIMEOUT(app->current_path, video, 20000);

    // An entry would insert dropped text; ours takes it as a folder.
    QDir(dir.path()).mkdir("out dir");
    const std::string folder = dir.filePath("out dir").toStdString();
    QMimeData folder_data;
    folder_data.setText(q("{" + folder + "}"));
    drop(app->out_entry, &folder_data);
    QCOMPARE(app->out_dir.get(), folder);
    QCOMPARE(app->out_entry->text(), q(folder));
  }

  void drop_on_the_output_entry() {
    QTemporaryDir dir;
    const std::string file = copy_as(dir, "plain.mp4", "a.mp4");
    const std::string folder = dir.path().toStdString();
    app->out_dir.set("/start");
    drop_files(app->out_entry, {file});
    QCOMPARE(app->out_dir.get(), folder);  // a file gives its folder

    app->out_dir.set("/start");
    drop_files(app->out_entry, {folder, "/elsewhere"});
    QCOMPARE(app->out_dir.get(), folder);

    app->out_dir.set("/start");
    drop_files(app->out_entry, {folder + "/missing", folder});
    QCOMPARE(app->out_dir.get(), std::string("/start"));  // only the first item counts
    // Even the video file dropped on this entry only set the folder; it was not loaded.
    QVERIFY(app->current_path.empty());
  }

  void split_drop_paths_data() {
    QTest::addColumn<QString>("payload");
    QTest::addColumn<Paths>("paths");
    QTest::newRow("empty") << "" << Paths{};
    QTest::newRow("blanks only") << "   " << Paths{};
    QTest::newRow("braced item with blanks") << "{C:/My Videos/a.mp4} C:/b.mp4" << Paths{"C:/My Videos/a.mp4", "C:/b.mp4"};
    QTest::newRow("blanks around and doubled") << "  a   b  " << Paths{"a", "b"};
    QTest::newRow("tabs and line breaks separate") << "a\tb\nc\r\nd" << Paths{"a", "b", "c", "d"};
    QTest::newRow("nested braces stay") << "{a {b c} d} e" << Paths{"a {b c} d", "e"};
    QTest::newRow("braces keep backslashes") << "{C:\\dir\\x.mp4}" << Paths{"C:\\dir\\x.mp4"};
    // An escaped brace does not close the group, and its backslash stays in the result, since
    // braces keep their content as written.
    QTest::newRow("escaped brace inside braces") << "{a\\}b}" << Paths{"a\\}b"};
    QTest::newRow("empty braces") << "{} a" << Paths{"", "a"};
    QTest::newRow("quoted item") << "\"my clip.mp4\" b" << Paths{"my clip.mp4", "b"};
    QTest::newRow("escapes in quotes") << "\"a\\tb\\\"c\"" << Paths{"a\tb\"c"};
    QTest::newRow("escaped blank in a bare item") << "my\\ clip.mp4" << Paths{"my clip.mp4"};
    QTest::newRow("unicode escape") << "\\u4e2d.mp4" << Paths{"中.mp4"};
    // Hex 41 is 65, the letter A, and octal 102 is 66, the letter B.
    QTest::newRow("hex and octal escapes") << "\\x41\\102" << Paths{"AB"};
    QTest::newRow("braces inside a bare item are plain") << "a{b}c" << Paths{"a{b}c"};
    QTest::newRow("Chinese text") << "{D:/视频 目录/片段.mp4}" << Paths{"D:/视频 目录/片段.mp4"};
    // Not a well-formed list: the fallback splitter.
    QTest::newRow("unclosed last brace")
        << "{C:/My Videos/a.mp4} C:/b.mp4 {C:/c" << Paths{"C:/My Videos/a.mp4", "C:/b.mp4", "C:/c"};
    // One malformed item sends the whole payload to the fallback, not just the part after the
    // fault. There a closing brace ends an item even with text right behind it, so `c` becomes an
    // item of its own.
    QTest::newRow("text right after a closing brace") << "{a b}c d" << Paths{"a b", "c", "d"};
    // Quotes mean nothing to the fallback: it splits at the blank and leaves them in the item.
    QTest::newRow("text right after a closing quote") << "\"a\"b c" << Paths{"\"a\"b", "c"};
    QTest::newRow("unclosed quote") << "\"a b" << Paths{"\"a", "b"};
    // The unclosed `{b` is what forces the fallback here; its content runs to the end of the
    // payload.
    QTest::newRow("fallback drops what stands before a brace") << "x{a} {b" << Paths{"a", "b"};
    // The fallback separates at blanks only, so the tab stays at the front of `b`, unlike in a
    // well-formed list.
    QTest::newRow("fallback keeps tabs") << "{a}\tb {c" << Paths{"a", "\tb", "c"};
  }
  void split_drop_paths() {
    QFETCH(QString, payload);
    QFETCH(Paths, paths);
    QCOMPARE(vidprune::App::_split_drop_paths(payload.toStdString()), paths);
  }

  void choose_out_takes_the_chosen_folder() {
    app->out_dir.set("/before");
    // With no answer set, the dialog counts as cancelled and the folder stays. Both calls still
    // open a dialog, hence the two entries in `asked` at the end.
    app->choose_out();  // cancelled
    QCOMPARE(app->out_dir.get(), std::string("/before"));
    app->directory_answer = "/chosen";
    app->choose_out();
    QCOMPARE(app->out_dir.get(), std::string("/chosen"));
    QCOMPARE(app->out_entry->text(), QString("/chosen"));
    QCOMPARE(app->asked, (std::vector<std::string>{"选择输出目录", "选择输出目录"}));
  }
};

QTEST_MAIN(LoadingTest)
#include "test_loading.moc"
