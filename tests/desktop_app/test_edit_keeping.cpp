// The edit is never lost: every rule edit can be undone and redone, the edit
// in progress comes back after a restart, rules go to a file and back (a
// damaged or foreign file changes nothing), the edit can be copied as a
// vidprune-cli command, and a rule can be jumped to. The application-data
// folder is the test's own (XDG_DATA_HOME, set by ctest).
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <memory>

#include "desktop_app/app/cli_command.h"
#include "desktop_app/app/edit_json.h"
#include "desktop_app/app/edit_slot.h"
#include "desktop_app/platform/shell_quote.h"
#include "desktop_app/widgets/seconds_slider.h"
#include "loaded_video.h"
#include "recording_app.h"
#include "tests/preview/index_picture.h"

using vidprune::RuleSet;
using vidprune::UiAction;
using vidprune::testing::fixture;
using vidprune::testing::RecordingApp;
using vidprune::testing::lines;
using vidprune::testing::type_into;

namespace {

void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

}  // namespace

class EditKeepingTest : public QObject {
  Q_OBJECT

  std::unique_ptr<RecordingApp> app;
  QTemporaryDir dir;

  void show_app() {
    app = std::make_unique<RecordingApp>();
    vidprune::testing::show_active(app.get());
  }
  // What a loaded video leaves behind, without loading one: its path, and a
  // 100 s timeline at 25 fps.
  void pretend_loaded(const std::string& path) {
    app->current_path = path;
    app->current_dur = 100.0;
    app->timeline = vidprune::FrameTimeline::constant_rate(25.0, 100.0);
  }
  void click(const QString& text) {
    for (QPushButton* b : app->findChildren<QPushButton*>())
      if (b->text() == text) return QTest::mouseClick(b, Qt::LeftButton);
    QFAIL(qPrintable("no button " + text));
  }
  // Enter in an entry adds what it holds.
  void enter_point(const QString& t) {
    type_into(app->point_entry, t);
    app->point_entry->setFocus();
    QTest::keyClick(app->point_entry, Qt::Key_Return);
    QCoreApplication::processEvents();
  }
  void enter_range(const QString& a, const QString& b) {
    type_into(app->range_start, a);
    type_into(app->range_end, b);
    app->range_end->setFocus();
    QTest::keyClick(app->range_end, Qt::Key_Return);
    QCoreApplication::processEvents();
  }
  void press_on_window(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    app->setFocus();
    QTest::keyClick(app.get(), key, modifiers);
    QCoreApplication::processEvents();
  }
  RuleSet rules() const { return app->rules->current(); }

 private slots:
  void init() { QFile::remove(vidprune::App::_edit_file_path()); }
  void cleanup() { app.reset(); }

  // Each kind of edit, undone by Ctrl+Z and redone by Ctrl+Y, through the
  // window's entries, lists and buttons.
  void every_rule_edit_undoes_and_redoes() {
    show_app();
    const RuleSet empty;
    std::vector<RuleSet> states{empty};
    enter_point("2");
    states.push_back(rules());
    enter_range("1", "3");
    states.push_back(rules());
    enter_range("2.5", "4");  // merges with the range before
    states.push_back(rules());
    QCOMPARE(rules().range_list.size(), std::size_t(1));
    app->points_box->item(0)->setSelected(true);
    app->points_box->setFocus();
    QTest::keyClick(app->points_box, Qt::Key_Delete);
    QCoreApplication::processEvents();
    states.push_back(rules());
    QVERIFY(rules().frame_points.empty());
    click("清空规则");
    states.push_back(rules());

    for (std::size_t i = states.size() - 1; i > 0; --i) {
      press_on_window(Qt::Key_Z, Qt::ControlModifier);
      QVERIFY(rules() == states[i - 1]);
    }
    press_on_window(Qt::Key_Z, Qt::ControlModifier);  // nothing more to undo
    QVERIFY(rules() == empty);
    for (std::size_t i = 1; i < states.size(); ++i) {
      press_on_window(i % 2 ? Qt::Key_Y : Qt::Key_Z, i % 2 ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
      QVERIFY(rules() == states[i]);
    }
    // The boxes follow: after undoing the clear, the range shows again.
    click("撤销");
    QCOMPARE(lines(app->ranges_box), QStringList{"00:01.000  →  00:04.000   (3.000s)"});
    // A new edit after an undo leaves nothing to redo; an edit that changes
    // nothing is no step.
    enter_point("7");
    const RuleSet after = rules();
    click("重做");
    QVERIFY(rules() == after);
    app->ranges_box->clearSelection();
    click("删除选中");
    QVERIFY(app->rules->can_undo());
    click("撤销");
    QVERIFY(rules() == states[4]);
  }

  void a_restart_offers_the_edit_back() {
    show_app();
    pretend_loaded(fixture("plain.mp4"));
    enter_point("1.5");
    enter_range("2", "3");
    app->out_dir.set(dir.path().toStdString());
    for (QCheckBox* box : app->findChildren<QCheckBox*>())
      if (box->text() == "拖动即刷新预览") box->click();
    const vidprune::SavedEdit before = app->_current_edit();
    app.reset();  // closed, or crashed: the file was written at each change

    for (const bool yes : {false, true}) {
      if (yes) write(vidprune::App::_edit_file_path(), vidprune::saved_edit_json(before, {}));
      show_app();
      app->yes_no_answer = yes;
      app->offer_restore();
      QCOMPARE(app->asked, std::vector<std::string>{"恢复上次的编辑？: 恢复上次的编辑？\n\n视频：plain.mp4\n删单帧 1 个，删时间段 1 个"});
      if (!yes) {
        QVERIFY(rules() == RuleSet{});
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(vidprune::App::_edit_file_path()), 20000);  // not offered again
        continue;
      }
      QVERIFY(rules() == before.rules);
      QCOMPARE(app->out_dir.get(), before.out_dir);
      QCOMPARE(app->drag_preview.get(), true);
      QVERIFY(app->_current_edit().switches == before.switches);
      QTRY_COMPARE_WITH_TIMEOUT(app->current_path, fixture("plain.mp4"), 20000);  // the video is read again
      // Its lines name the frames of the video read, and nothing was asked.
      QCOMPARE(lines(app->points_box), QStringList{"00:01.500 (1.500s)  第 38 帧"});
      QCOMPARE(app->asked.size(), 1u);
      QCOMPARE(app->out_entry->text().toStdString(), before.out_dir);
      click("撤销");  // the restore is one step
      QVERIFY(rules() == RuleSet{});
    }
  }

  // A saved edit is read before its video: once the video is, its rules are
  // held to it as typed ones are (an instant of 1e308 s was a rule before),
  // what lies outside goes with a word, and that is one step to undo.
  void restored_rules_outside_their_video_go_with_a_word() {
    vidprune::SavedEdit saved;
    saved.video = fixture("plain.mp4");
    saved.rules = RuleSet{{1.5, 1e308}, {{2.0, 3.0}, {4.0, 1e300}}};
    write(vidprune::App::_edit_file_path(), vidprune::saved_edit_json(saved, {}));
    show_app();
    app->yes_no_answer = true;
    app->offer_restore();
    QTRY_COMPARE_WITH_TIMEOUT(app->current_path, fixture("plain.mp4"), 20000);
    const double end = app->current_dur;
    QVERIFY(rules() == (RuleSet{{1.5}, {{2.0, 3.0}, {4.0, end}}}));
    QCOMPARE(app->shown.size(), 1u);
    QCOMPARE(app->shown[0].kind, std::string("warning"));
    QVERIFY2(app->shown[0].text.starts_with("以下规则超出了“plain.mp4”，已去掉或截短（可撤销）："),
             app->shown[0].text.c_str());
    click("撤销");
    QVERIFY(rules().frame_points == saved.rules.frame_points);
  }

  // Two instances at once: the second keeps its edit in a file of its own
  // and leaves the first's alone; an ended instance's file is free again.
  void a_second_instance_keeps_its_own_saved_edit() {
    // The program's own folder, which this test claims first, as a first
    // instance would.
    const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + "/vidprune";
    const QString mine = vidprune::claim_edit_file(folder);
    QCOMPARE(mine, folder + "/edit.json");
    QCOMPARE(vidprune::claim_edit_file(folder), mine);  // held, the same each time
    QFile::remove(folder + "/edit-2.json");
    vidprune::SavedEdit edit;
    edit.rules.frame_points = {1.5};
    const QByteArray bytes = vidprune::saved_edit_json(edit, {});
    write(mine, bytes);

    QProcess second;
    second.start(VIDPRUNE_DESKTOP_EXE, {});
    QVERIFY(second.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder + "/edit-2.json.lock"), 30000);
    QVERIFY(second.state() == QProcess::Running);  // it asked nothing: its own slot is empty
    second.kill();
    QVERIFY(second.waitForFinished());
    QFile file(mine);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);

    QLockFile freed(folder + "/edit-2.json.lock");
    freed.setStaleLockTime(0);
    QVERIFY(freed.tryLock(0));
    vidprune::App::_edit_file_path();  // the test's own folder again for the other cases
  }

  void nothing_to_offer_asks_nothing_data() {
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("no file") << QByteArray();
    QTest::newRow("damaged") << QByteArray("{\"format\": \"vidprune-edit\", \"vers");
    QTest::newRow("empty edit") << vidprune::saved_edit_json({}, {});
#ifndef _WIN32
    QTest::newRow("a named pipe") << QByteArray("fifo");
#endif
  }

  // Typing a path into the output folder's entry writes the edit once, after
  // the typing, not at each keystroke on the window's thread.
  void a_burst_of_changes_is_one_write() {
    show_app();
    const QString typed = dir.path() + "/out folder/second";
    app->out_entry->setText("x");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(vidprune::App::_edit_file_path()), 20000);
    QFile::remove(vidprune::App::_edit_file_path());
    app->out_entry->clear();
    app->out_entry->setFocus();
    QTest::keyClicks(app->out_entry, typed);  // no event loop runs meanwhile: no timer fires
    QVERIFY(!QFile::exists(vidprune::App::_edit_file_path()));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(vidprune::App::_edit_file_path()), 20000);
    QFile f(vidprune::App::_edit_file_path());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(vidprune::read_saved_edit(f.readAll()).out_dir, typed.toStdString());
  }
  void nothing_to_offer_asks_nothing() {
    QFETCH(QByteArray, saved);
#ifndef _WIN32
    if (saved == "fifo") {
      // A named pipe would block whoever opens it for reading until a
      // writer comes: the window would freeze at its start.
      QDir().mkpath(QFileInfo(vidprune::App::_edit_file_path()).path());
      QCOMPARE(::mkfifo(QFile::encodeName(vidprune::App::_edit_file_path()).constData(), 0600), 0);
      saved.clear();
    }
#endif
    if (!saved.isEmpty()) write(vidprune::App::_edit_file_path(), saved);
    show_app();
    app->yes_no_answer = true;
    app->offer_restore();
    QVERIFY(app->asked.empty());
    QVERIFY(rules() == RuleSet{});
  }

  void rules_go_to_a_file_and_back() {
    show_app();
    pretend_loaded(fixture("plain.mp4"));
    enter_point("0.52");
    enter_range("1", "2");
    app->save_file_answer = (dir.path() + "/规则").toStdString();  // the suffix is added
    click("保存规则…");
    const QString saved = dir.path() + "/规则.json";
    QVERIFY(QFile::exists(saved));
    QFile f(saved);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QVERIFY(text.contains("\"frame\": 13"));  // 0.52 s at 25 fps, for the reader
    const RuleSet before = rules();
    click("清空规则");
    app->open_file_answer = saved.toStdString();
    click("载入规则…");
    QVERIFY(rules() == before);
    QVERIFY(app->shown.empty());
  }

  void a_bad_rules_file_changes_nothing_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("not JSON") << QByteArray("frames: 1, 2") << "文件已损坏：不是有效的 JSON。";
    QTest::newRow("cut short") << vidprune::rules_file_json({{1.0}, {}}, {}).left(30) << "文件已损坏：不是有效的 JSON。";
    QTest::newRow("foreign") << QByteArray(R"({"name": "x", "frames": []})") << "这不是本程序的规则文件。";
    QTest::newRow("an edit, not rules") << vidprune::saved_edit_json({}, {}) << "这不是本程序的规则文件。";
    QTest::newRow("newer") << QByteArray(R"({"format": "vidprune-rules", "version": 2, "frames": [], "ranges": []})")
                           << "文件的版本（2）比本程序新，无法读取。";
    QTest::newRow("a time that is text")
        << QByteArray(R"({"format": "vidprune-rules", "version": 1, "frames": [{"time": "1"}], "ranges": []})")
        << "文件已损坏：第 1 个时间点的时间无效。";
    QTest::newRow("a range backwards")
        << QByteArray(R"({"format": "vidprune-rules", "version": 1, "frames": [],
                          "ranges": [{"start": 1, "end": 2}, {"start": 5, "end": 4}]})")
        << "文件已损坏：第 2 个时间段的开始不在结束之前。";
    QTest::newRow("no lists") << QByteArray(R"({"format": "vidprune-rules", "version": 1})")
                              << "文件已损坏：缺少规则列表。";
  }
  void a_bad_rules_file_changes_nothing() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    show_app();
    enter_point("3");
    const RuleSet before = rules();
    const QString path = dir.path() + "/bad.json";
    write(path, bytes);
    app->open_file_answer = path.toStdString();
    click("载入规则…");
    QCOMPARE(app->shown.size(), std::size_t(1));
    QCOMPARE(app->shown[0].title, std::string("载入规则失败"));
    QCOMPARE(QString::fromStdString(app->shown[0].text), message + "\n当前的规则没有改变。");
    QVERIFY(rules() == before);
    click("撤销");  // the failed load was no step
    QVERIFY(rules() == RuleSet{});
  }

  // A rules file is refused, and the rules stay, for what a typed rule would
  // be refused for (a frame the loaded video does not hold), and when it is
  // not a file at all.
  void a_rules_file_is_held_to_what_typing_is() {
    show_app();
    pretend_loaded(fixture("plain.mp4"));
    enter_point("1");
    const RuleSet before = rules();
    const QString far = dir.path() + "/far.json";
    write(far, R"({"format": "vidprune-rules", "version": 1, "frames": [{"time": 1}, {"time": 1e308}], "ranges": []})");
    const QString folder = dir.path() + "/folder.json";
    QDir().mkpath(folder);
    const std::pair<QString, std::string> cases[] = {
        {far, vidprune::frame_outside_message(1e308, app->timeline)},
        {folder, "“" + folder.toStdString() + "”是文件夹，不是普通文件，无法读取。"},
    };
    for (const auto& [path, message] : cases) {
      app->shown.clear();
      app->open_file_answer = path.toStdString();
      click("载入规则…");
      QCOMPARE(app->shown.size(), std::size_t(1));
      QCOMPARE(app->shown[0].text, message + "\n当前的规则没有改变。");
      QVERIFY(rules() == before);
    }
  }

  void the_edit_copies_as_a_command_line() {
    show_app();
    click("复制为命令行");
    QCOMPARE(app->shown.back().text, std::string("请先添加视频。"));
    pretend_loaded("/videos/my clip's.mp4");
    enter_point("0.1");
    enter_range("1:00", "1:30.25");
    app->keep_audio.set(false);
    app->out_dir.set("/out dir");
    click("复制为命令行");
    QCOMPARE(QApplication::clipboard()->text(),
             QString("vidprune-cli --range 60.0 90.25 --frame=0.1 --no-audio --out '/out dir' -- '/videos/my clip'\\''s.mp4'"));
  }

  void quoting_for_each_shell_data() {
    QTest::addColumn<QString>("arg");
    QTest::addColumn<QString>("posix");
    QTest::addColumn<QString>("cmd");
    QTest::newRow("plain") << "--frame=1.5" << "--frame=1.5" << "--frame=1.5";
    QTest::newRow("blank") << "a b.mp4" << "'a b.mp4'" << "\"a b.mp4\"";
    QTest::newRow("empty") << "" << "''" << "\"\"";
    QTest::newRow("single quote") << "it's" << "'it'\\''s'" << "\"it's\"";
    QTest::newRow("double quote") << "say \"hi\"" << "'say \"hi\"'" << "\"say \\\"hi\\\"\"";
    // cmd takes the escaped quote for the end of the quoted text: the & after
    // it needs its caret.
    QTest::newRow("cmd special after a quote") << "a\"&b" << "'a\"&b'" << "\"a\\\"^&b\"";
    QTest::newRow("Windows folder with blank") << "C:\\My Videos\\" << "'C:\\My Videos\\'" << "\"C:\\My Videos\\\\\"";
    QTest::newRow("cmd specials") << "a&b%c" << "'a&b%c'" << "\"a&b%c\"";
    QTest::newRow("Chinese") << "视频.mp4" << "'视频.mp4'" << "\"视频.mp4\"";
  }
  void quoting_for_each_shell() {
    QFETCH(QString, arg);
    QFETCH(QString, posix);
    QFETCH(QString, cmd);
    QCOMPARE(QString::fromStdString(vidprune::posix_shell_quote(arg.toStdString())), posix);
    QCOMPARE(QString::fromStdString(vidprune::windows_cmd_quote(arg.toStdString())), cmd);
  }

  // A click on a rule in its list, or on its mark on the slider, shows it.
  void a_rule_is_jumped_to() {
    show_app();
    LOAD_AND_WAIT(app, fixture("index25.mp4"));
    enter_point("6.48");
    enter_range("3.2", "4");
    const auto click_row = [&](QListWidget* box) {
      const QRect row = box->visualItemRect(box->item(0));
      QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, row.center());
    };
    click_row(app->points_box);
    QCOMPARE(app->cur_sec, 6.48);
    QCOMPARE(app->time_entry->text(), QString("00:06.480"));
    QTRY_VERIFY_WITH_TIMEOUT(vidprune::testing::preview_shown(*app), 20000);
    QCOMPARE(vidprune::testing::index_shown(*app->preview->_last_im()), 162);
    click_row(app->ranges_box);
    QCOMPARE(app->cur_sec, 3.2);

    // On the slider, a click a pixel beside the frame's tick.
    vidprune::SecondsSlider* slider = app->slider;
    QStyleOptionSlider opt;
    const int x = QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(),
                                                  int(6.48 * vidprune::SecondsSlider::TICKS_PER_SECOND),
                                                  slider->width() - slider->style()->pixelMetric(QStyle::PM_SliderLength));
    const int tick = x + slider->style()->pixelMetric(QStyle::PM_SliderLength) / 2;
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(tick + 1, slider->height() / 2));
    QCOMPARE(app->cur_sec, 6.48);
  }
};

QTEST_MAIN(EditKeepingTest)
#include "test_edit_keeping.moc"
