// Making a file the current video (dialog and drops), the drop payload, and
// the output folder, on the generated videos and the real ffprobe/ffmpeg.
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <optional>

#include "child_processes.h"
#include "desktop_app/widgets/preview_box.h"
#include "desktop_app/widgets/seconds_slider.h"
#include "desktop_app/widgets/task_table.h"
#include "edit_engine/rules/time_text.h"
#include "loaded_video.h"
#include "media_tools/ffmpeg/probe.h"
#include "recording_app.h"
#include "tests/tools/fake_tools.h"

using vidprune::testing::fixture;
using vidprune::testing::RecordingApp;
using vidprune::testing::Shown;
using Paths = std::vector<std::string>;

Q_DECLARE_METATYPE(Paths)

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// A copy of a fixture under another name (ffprobe reads the content only).
std::string copy_as(const QTemporaryDir& dir, const std::string& name, const std::string& as) {
  const QString target = dir.filePath(q(as));
  QFile::copy(q(fixture(name)), target);
  return target.toStdString();
}

// Drops the mime data onto the widget as the window system would.
void drop(QWidget* target, QMimeData* data) {
  const QPointF at(target->width() / 2.0, target->height() / 2.0);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  QVERIFY(enter.isAccepted());
  QDropEvent dropped(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &dropped);
  QVERIFY(dropped.isAccepted());
}

void drop_files(QWidget* target, const Paths& paths) {
  QMimeData data;
  QList<QUrl> urls;
  for (const std::string& p : paths) urls << QUrl::fromLocalFile(q(p));
  data.setUrls(urls);
  drop(target, &data);
}

int probes_running() { return vidprune::testing::tools_running("ffprobe"); }

}  // namespace

class LoadingTest : public QObject {
  Q_OBJECT

  std::unique_ptr<RecordingApp> app;

 private slots:
  void init() { app = std::make_unique<RecordingApp>(); }
  void cleanup() { app.reset(); }

  void loading_shows_the_facts_then_the_first_frame() {
    const std::string path = fixture("ntsc.mp4");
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
    tools.install("ffprobe",
                  "args $DIR/probes.jsonl\n"
                  "out {\"format\": {\"duration\": \"5.000000\", \"format_name\": \"mov,mp4,m4a,3gp,3g2,mj2\"}, "
                  "\"streams\": [{\"codec_type\": \"video\", \"codec_name\": \"h264\", \"avg_frame_rate\": \"25/1\", "
                  "\"width\": 320, \"height\": 240}, {\"codec_type\": \"audio\", \"codec_name\": \"aac\"}]}\n");
    LOAD_AND_WAIT(app, path);
    QTRY_VERIFY_WITH_TIMEOUT(app->preview->cache().bytes() > 0, 20000);
    QCOMPARE(app->current_dur, 5.0);
    QCOMPARE(app->current_fps, 25.0);
    const auto probes = tools.recorded_args("probes.jsonl");
    QCOMPARE(probes.size(), 2u);  // side by side, in either order
    QCOMPARE(probes[0].back(), path);
    QCOMPARE(probes[1].back(), path);
    const auto lists_packets = [](const std::vector<std::string>& run) {
      return std::find(run.begin(), run.end(), "v:0") != run.end();
    };
    QVERIFY(lists_packets(probes[0]) != lists_packets(probes[1]));
  }

  void dialog_choices_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("loads");
    QTest::newRow("extension in capitals") << "Scene.MP4" << true;
    QTest::newRow("mkv") << "clip.mkv" << true;
    QTest::newRow("not a video name") << "notes.txt" << false;
    QTest::newRow("only an extension") << ".mp4" << false;
    QTest::newRow("dots only before it") << "..mp4" << false;
  }
  void dialog_choices() {
    QFETCH(QString, name);
    QFETCH(bool, loads);
    QTemporaryDir dir;
    const std::string first = fixture("plain.mp4");
    LOAD_AND_WAIT(app, first);
    const std::string path = copy_as(dir, "ntsc.mp4", name.toStdString());
    app->open_file_answer = path;
    app->add_one_file();
    if (loads) {
      QTRY_COMPARE_WITH_TIMEOUT(app->current_path, path, 20000);
      QCOMPARE(app->inputs, Paths{path});
      QCOMPARE(app->file_name_var.get(), name.toStdString());
    } else {
      // Silently refused: the loaded video stays, only the inputs are gone.
      QVERIFY(app->inputs.empty());
      QCOMPARE(app->current_path, first);
      QCOMPARE(app->file_name_var.get(), std::string("plain.mp4"));
      QVERIFY(vidprune::testing::preview_shown(*app));
    }
    QVERIFY(app->shown.empty());
  }

  void cancelled_dialog_changes_nothing() {
    app->inputs = {"/v/a.mp4"};
    app->add_one_file();
    QCOMPARE(app->inputs, Paths{"/v/a.mp4"});
    QVERIFY(app->current_path.empty());
    QCOMPARE(app->preview->_preview_seq(), 0);
  }

  void failed_probe_keeps_the_old_facts() {
    const std::string good = fixture("plain.mp4");
    LOAD_AND_WAIT(app, good);
    const std::string info = app->file_info_var.get();
    const std::string out = app->out_dir.get();
    const long long seq = app->preview->_preview_seq();
    QTemporaryDir dir;
    const std::string bad = dir.filePath("broken.mp4").toStdString();
    QFile file(q(bad));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a video");
    file.close();

    app->rules->range_list = {{1.0, 2.0}};
    app->open_file_answer = bad;
    app->add_one_file();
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
    app->out_dir.set(dir.filePath("out").toStdString());
    app->start();
    QVERIFY(app->processing);
    QCOMPARE(app->tree->topLevelItem(0)->text(vidprune::TASK_PATH), q(good));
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
    auto tools = std::make_optional<vidprune::testing::FakeTools>();
    tools->install("ffprobe", "args $DIR/calls.jsonl\nsleep 600000\n");
    const std::string calls = tools->file("calls.jsonl");
    app->open_file_answer = "/share/hangs.mp4";
    app->add_one_file();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(q(calls)), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(probes_running(), 2, 20000);  // the facts and the frames, side by side
    // The event loop runs on while the probe hangs.
    bool delivered = false;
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
    QTest::newRow("trailing separator") << "D:/out/output_edit/" << false;
    QTest::newRow("other case") << "D:/OUTPUT_EDIT" << false;
    QTest::newRow("chosen folder") << "/srv/edits" << false;
  }
  void output_folder_follows_the_first_load() {
    QFETCH(QString, before);
    QFETCH(bool, replaced);
    if (!before.isEmpty()) app->out_dir.set(before.toStdString());
    const std::string kept = app->out_dir.get();
    LOAD_AND_WAIT(app, fixture("plain.mp4"));
    QCOMPARE(app->out_dir.get(), replaced ? std::string(VIDPRUNE_FIXTURE_DIR) : kept);
    QCOMPARE(app->out_entry->text(), q(app->out_dir.get()));
  }

  void second_load_keeps_the_first_folder() {
    QTemporaryDir dir;
    LOAD_AND_WAIT(app, fixture("plain.mp4"));
    LOAD_AND_WAIT(app, copy_as(dir, "ntsc.mp4", "b.mp4"));
    QCOMPARE(app->out_dir.get(), std::string(VIDPRUNE_FIXTURE_DIR));
  }

  void drop_on_the_preview_loads_the_first_video() {
    QTemporaryDir dir;
    const std::string text = copy_as(dir, "plain.mp4", "x.txt");
    const std::string mkv = copy_as(dir, "ntsc.mp4", "y.mkv");
    const std::string mp4 = copy_as(dir, "plain.mp4", "z.mp4");
    drop_files(app->preview_label, {text, mkv, mp4});
    QTRY_COMPARE_WITH_TIMEOUT(app->current_path, mkv, 20000);
    QCOMPARE(app->inputs, Paths{mkv});
    QCOMPARE(app->current_path, mkv);
    QCOMPARE(app->file_name_var.get(), std::string("y.mkv"));
    QTRY_VERIFY_WITH_TIMEOUT(vidprune::testing::preview_shown(*app), 20000);

    // Nothing that is a video: nothing changes, nothing is said.
    app->inputs = {"kept"};
    drop_files(app->preview_box, {text, dir.path().toStdString()});
    QCOMPARE(app->inputs, Paths{"kept"});
    QCOMPARE(app->current_path, mkv);
    QVERIFY(app->shown.empty());
  }

  void dropped_text_goes_through_the_payload_splitter() {
    QTemporaryDir dir;
    const std::string video = copy_as(dir, "plain.mp4", "片段 一.mp4");
    QMimeData data;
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
    QTest::newRow("escaped brace inside braces") << "{a\\}b}" << Paths{"a\\}b"};
    QTest::newRow("empty braces") << "{} a" << Paths{"", "a"};
    QTest::newRow("quoted item") << "\"my clip.mp4\" b" << Paths{"my clip.mp4", "b"};
    QTest::newRow("escapes in quotes") << "\"a\\tb\\\"c\"" << Paths{"a\tb\"c"};
    QTest::newRow("escaped blank in a bare item") << "my\\ clip.mp4" << Paths{"my clip.mp4"};
    QTest::newRow("unicode escape") << "\\u4e2d.mp4" << Paths{"中.mp4"};
    QTest::newRow("hex and octal escapes") << "\\x41\\102" << Paths{"AB"};
    QTest::newRow("braces inside a bare item are plain") << "a{b}c" << Paths{"a{b}c"};
    QTest::newRow("Chinese text") << "{D:/视频 目录/片段.mp4}" << Paths{"D:/视频 目录/片段.mp4"};
    // Not a well-formed list: the fallback splitter.
    QTest::newRow("unclosed last brace")
        << "{C:/My Videos/a.mp4} C:/b.mp4 {C:/c" << Paths{"C:/My Videos/a.mp4", "C:/b.mp4", "C:/c"};
    QTest::newRow("text right after a closing brace") << "{a b}c d" << Paths{"a b", "c", "d"};
    QTest::newRow("text right after a closing quote") << "\"a\"b c" << Paths{"\"a\"b", "c"};
    QTest::newRow("unclosed quote") << "\"a b" << Paths{"\"a", "b"};
    QTest::newRow("fallback drops what stands before a brace") << "x{a} {b" << Paths{"a", "b"};
    QTest::newRow("fallback keeps tabs") << "{a}\tb {c" << Paths{"a", "\tb", "c"};
  }
  void split_drop_paths() {
    QFETCH(QString, payload);
    QFETCH(Paths, paths);
    QCOMPARE(vidprune::App::_split_drop_paths(payload.toStdString()), paths);
  }

  void choose_out_takes_the_chosen_folder() {
    app->out_dir.set("/before");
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
