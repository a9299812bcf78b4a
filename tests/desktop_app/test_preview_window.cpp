// The detached preview window: one at most, its sizes at each zoom, its
// status line, choices kept across closing, and its toolbar.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <memory>

#include "desktop_app/widgets/preview_window.h"
#include "loaded_video.h"
#include "recording_app.h"
#include "tests/preview/index_picture.h"

using vidprune::Image;
using vidprune::UiAction;
using vidprune::testing::fixture;
using vidprune::testing::RecordingApp;

namespace {

// Three bytes a pixel with no padding between rows. Taking the remainder by 251 keeps each value
// within a byte, and since a 480-pixel row is 1440 bytes, not a multiple of 251, neighbouring rows
// differ.
Image gradient(int w, int h) {
  Image im{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 3)};
  for (std::size_t i = 0; i < im.rgb.size(); ++i) im.rgb[i] = static_cast<std::uint8_t>(i % 251);
  return im;
}

// What the detached window's canvas draws.
QPixmap drawn_picture(const RecordingApp& app) {
  // Needs an open window: the pointer is followed unchecked. The scroll area's widget is the label
  // that holds the scaled picture, so this reads what was really drawn, not the source image.
  return static_cast<QLabel*>(app._pv_win->findChild<QScrollArea*>()->widget())->pixmap();
}

QSize drawn_size(const RecordingApp& app) { return drawn_picture(app).size(); }

QWidget* canvas_of(const RecordingApp& app) { return static_cast<vidprune::PreviewWindow*>(app._pv_win.data())->canvas(); }

// Shows the picture in the main preview as a grab's result would.
void show_picture(RecordingApp& app, std::optional<Image> picture) {
  // Passing the current sequence number makes the result count as the latest request's, so it is
  // taken without any ffmpeg run. With no picture it acts as a failed grab that has an empty
  // message.
  app.preview->_show_preview_result(app.preview->_preview_seq(), picture, "");
}

// The index that the drawn picture of the index-coded video shows.
int drawn_index(const RecordingApp& app) {
  // The drawn pixmap may have another pixel layout, so it is first brought to three bytes a pixel,
  // the layout Image uses.
  const QImage im = drawn_picture(app).toImage().convertToFormat(QImage::Format_RGB888);
  Image picture{im.width(), im.height(), {}};
  // Copied row by row because QImage pads each row to a multiple of four bytes, while Image has
  // none: a row 321 pixels wide has 963 bytes of colour but takes 964.
  for (int y = 0; y < im.height(); ++y)
    picture.rgb.insert(picture.rgb.end(), im.constScanLine(y), im.constScanLine(y) + im.width() * 3);
  return vidprune::testing::index_shown(picture);
}

// The separator is 7 bytes long, so this keeps what follows the last one, such as "480×270". Use
// it only on a status with a separator: without one, npos + 7 wraps round to 6 and the text is cut
// at an unrelated place.
std::string size_end(const std::string& status) { return status.substr(status.rfind("   |   ") + 7); }

}  // namespace

class PreviewWindowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<RecordingApp> app;

  // Null when no window came up or it was not exposed in time. The events are run once more before
  // returning, so that pending layout and resize work is done before a test measures the canvas.
  QWidget* open() {
    app->open_preview_window();
    QWidget* win = app->_pv_win;
    if (win && !QTest::qWaitForWindowExposed(win)) return nullptr;
    QCoreApplication::processEvents();
    return win;
  }

  // Looked up anew at each call, because closing the window does away with its widgets and the
  // next opening has others.
  QComboBox* zoom_box() { return app->_pv_win->findChild<QComboBox*>(); }
  QCheckBox* fit_box() { return app->_pv_win->findChild<QCheckBox*>(); }

 private slots:
  // A new main window for each test and each data row, so zoom, checkbox and picture set by one
  // cannot reach the next.
  void init() { app = std::make_unique<RecordingApp>(); }
  void cleanup() { app.reset(); }

  // The arrows and Space step and refresh as in the main window, from the
  // window itself and from a button reached by Tab, and never move the
  // focus; Escape closes the window.
  void keys_act_as_in_the_main_window() {
    LOAD_AND_WAIT(app, fixture("index25.mp4"));
    QWidget* win = open();
    QVERIFY(win);
    win->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(win));
    QPushButton* refresh = win->findChildren<QPushButton*>().first();
    QComboBox* zoom = zoom_box();
    const std::pair<Qt::Key, UiAction> keys[] = {{Qt::Key_Right, UiAction::NudgeFrameForward},
                                                 {Qt::Key_Left, UiAction::NudgeFrameBack},
                                                 {Qt::Key_Up, UiAction::NudgeTimeForward},
                                                 {Qt::Key_Down, UiAction::NudgeTimeBack},
                                                 {Qt::Key_Space, UiAction::RefreshPreview}};
    // The window comes first, then a button, which would itself take Space as a press and arrows
    // as focus moves if the window did not handle them before.
    for (QWidget* focus : {win, static_cast<QWidget*>(refresh)}) {
      focus->setFocus(Qt::TabFocusReason);
      for (const auto& [key, action] : keys) {
        app->invoked.clear();
        // Sent to whatever has the focus, as a real keyboard would do, so a key that moved the
        // focus also spoils the following rounds.
        QTest::keyClick(QApplication::focusWidget(), key);
        QCoreApplication::processEvents();
        QVERIFY(!app->invoked.empty());
        QCOMPARE(app->invoked.front(), action);
        QCOMPARE(QApplication::focusWidget(), focus);
      }
    }
    QCOMPARE(zoom->currentText(), QString("适应窗口"));  // no arrow reached the choices
    app->setFocus();
    win->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(win));
    // With no focused widget the key goes to the window itself, since keyClick needs a target.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : win, Qt::Key_Escape);
    QTRY_VERIFY(!app->_pv_win);
  }

  // "1:1" draws the frame pixel for pixel at the source's own size, not the
  // main preview's picture enlarged.
  void one_to_one_shows_source_pixels() {
    LOAD_AND_WAIT(app, fixture("wide1080.mp4"));
    QVERIFY(open());
    app->_pv_zoom_var.set("1:1");
    app->_sync_popup_preview();
    // Polled, because the full-size frame has to be decoded first and the window may draw a
    // smaller picture until then.
    QTRY_COMPARE_WITH_TIMEOUT(drawn_size(*app), QSize(1920, 1080), 20000);
    QCOMPARE(size_end(app->_pv_status_var.get()), std::string("1920×1080"));
  }

  void opens_once_as_a_window_of_its_own() {
    QWidget* win = open();
    QVERIFY(win);
    QCOMPARE(win->windowTitle(), QString("独立预览"));
    QCOMPARE(win->size(), QSize(1100, 760));
    QVERIFY(win->isWindow());
    QCOMPARE(win->parentWidget(), app.get());
    QVERIFY(!win->isModal());
    // The canvas is the viewport, so its size leaves out the scroll bars. As both bars are always
    // on, that size does not change with the picture, and fitting a picture cannot alter the room
    // it is fitted to.
    QCOMPARE(canvas_of(*app), win->findChild<QScrollArea*>()->viewport());
    QCOMPARE(app->_pv_status_var.get(), std::string("暂无预览"));
    QVERIFY(qobject_cast<QLabel*>(win->findChild<QScrollArea*>()->widget())->pixmap().isNull());

    QStringList choices;
    for (int i = 0; i < zoom_box()->count(); ++i) choices << zoom_box()->itemText(i);
    QCOMPARE(choices, (QStringList{"适应窗口", "50%", "75%", "100%", "125%", "150%", "1:1"}));
    QVERIFY(!zoom_box()->isEditable());
    QCOMPARE(zoom_box()->currentText(), QString("适应窗口"));
    QVERIFY(fit_box()->isChecked());
    QCOMPARE(fit_box()->text(), QString("小图不放大"));
    QStringList buttons;
    for (QPushButton* b : win->findChildren<QPushButton*>()) buttons << b->text();
    QCOMPARE(buttons, (QStringList{"刷新预览", "-1帧", "+1帧", "-0.1秒", "+0.1秒"}));
    auto* scroll = win->findChild<QScrollArea*>();
    QCOMPARE(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    app->_pv_win->showMinimized();
    QCOMPARE(open(), win);  // the same window, restored
    QVERIFY(!win->isMinimized());
    int windows = 0;
    // Each comparison adds 0 or 1, so a second preview window left behind by the reopening would
    // be counted.
    for (QWidget* w : QApplication::topLevelWidgets()) windows += dynamic_cast<vidprune::PreviewWindow*>(w) != nullptr;
    QCOMPARE(windows, 1);
  }

  void drawn_sizes_data() {
    QTest::addColumn<QString>("zoom");
    QTest::addColumn<bool>("smaller_only");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("drawn");  // empty: fills the canvas in one direction
    QTest::newRow("fit, small stays small") << "适应窗口" << true << QSize(480, 270) << QSize(480, 270);
    // The checkbox limits only the fitted zoom: a percentage enlarges even when it is on, here 480
    // × 1.5 = 720 and 270 × 1.5 = 405.
    QTest::newRow("150%") << "150%" << true << QSize(480, 270) << QSize(720, 405);
    QTest::newRow("50% truncates") << "50%" << true << QSize(152, 270) << QSize(76, 135);
    // 270 × 0.75 = 202.5 is drawn as 202: the fraction is dropped, not rounded up.
    QTest::newRow("75%") << "75%" << false << QSize(480, 270) << QSize(360, 202);
    QTest::newRow("1:1") << "1:1" << false << QSize(480, 270) << QSize(480, 270);
    // Half of 1 is cut to 0 and raised to 1, while half of 3 is 1.5 and cut to 1.
    QTest::newRow("never below one pixel") << "50%" << true << QSize(1, 3) << QSize(1, 1);
    QTest::newRow("fit, enlarged") << "适应窗口" << false << QSize(480, 270) << QSize();
    QTest::newRow("unknown text means fit") << "200%" << false << QSize(152, 270) << QSize();
  }
  void drawn_sizes() {
    QFETCH(QString, zoom);
    QFETCH(bool, smaller_only);
    QFETCH(QSize, picture);
    QFETCH(QSize, drawn);
    // Picture and choices are set before the window exists, so it has to take them up while
    // opening.
    show_picture(*app, gradient(picture.width(), picture.height()));
    app->_pv_zoom_var.set(zoom.toStdString());
    app->_pv_fit_smaller_only.set(smaller_only);
    open();
    if (drawn.isEmpty()) {
      const QSize canvas = canvas_of(*app)->size();
      // The smaller ratio keeps the whole picture visible. For a canvas of 960×600 and a 480×270
      // picture the ratios are 2 and 2.22, so it is drawn at 960×540.
      const double s = std::min(double(canvas.width()) / picture.width(), double(canvas.height()) / picture.height());
      // Without room to enlarge, the row would not show that the picture grows.
      QVERIFY(s > 1);
      drawn = QSize(int(picture.width() * s), int(picture.height() * s));
    }
    QCOMPARE(drawn_size(*app), drawn);
    const std::string size = std::to_string(drawn.width()) + "×" + std::to_string(drawn.height());
    QCOMPARE(size_end(app->_pv_status_var.get()), size);
    QCOMPARE(app->preview->_last_im()->width, picture.width());  // the source stays as it is
    // The scroll region is the picture.
    auto* scroll = app->_pv_win->findChild<QScrollArea*>();
    QCOMPARE(scroll->widget()->size(), drawn);
  }

  void status_line_names_the_video_and_time() {
    show_picture(*app, gradient(480, 270));
    app->file_name_var.set("");
    open();
    QCOMPARE(app->_pv_status_var.get(), std::string("当前视频   |   00:00.000   |   480×270"));
    app->file_name_var.set("片段.mp4");
    // The field is written directly, so the status is rebuilt by the call below. 65.25 s is one
    // minute and 5.25 s.
    app->cur_sec = 65.25;
    app->_sync_popup_preview();
    QCOMPARE(app->_pv_status_var.get(), std::string("片段.mp4   |   01:05.250   |   480×270"));
    const auto labels = app->_pv_win->findChildren<QLabel*>();
    QVERIFY(std::any_of(labels.begin(), labels.end(),
                        [](QLabel* l) { return l->text() == "片段.mp4   |   01:05.250   |   480×270"; }));
    // A failed grab: no picture, the canvas keeps what it shows.
    show_picture(*app, std::nullopt);
    QCOMPARE(app->_pv_status_var.get(), std::string("暂无预览"));
    QCOMPARE(drawn_size(*app), QSize(480, 270));
  }

  void canvas_size_changes_redraw() {
    show_picture(*app, gradient(480, 270));
    // With the box ticked, a 480×270 picture would keep its own size in both windows and the
    // resize would show nothing.
    app->_pv_fit_smaller_only.set(false);
    QWidget* win = open();
    const QSize before = drawn_size(*app);
    win->resize(700, 500);
    QTRY_VERIFY(drawn_size(*app) != before);
    const QSize canvas = canvas_of(*app)->size();
    QVERIFY(drawn_size(*app).width() == canvas.width() || drawn_size(*app).height() == canvas.height());
    // Lower than the floor: taken as 200 high.
    win->resize(700, 150);
    QTRY_VERIFY(canvas_of(*app)->height() < 200);
    // Both sides of the canvas count as at least 200. With a canvas 640 wide the ratios are 1.33
    // and 0.74, so the height decides and the width is 355.5 cut to 355.
    const double s = std::min(std::max(200, canvas_of(*app)->width()) / 480.0, 200 / 270.0);
    QTRY_COMPARE(drawn_size(*app), QSize(int(480 * s), int(270 * s)));
  }

  void choices_survive_closing() {
    show_picture(*app, gradient(480, 270));
    QWidget* win = open();
    win->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(win));
    zoom_box()->setFocus();
    // Down moves from the first choice, the fitted zoom, to the second. The combo box needs the
    // focus in an active window for this.
    QTest::keyClick(zoom_box(), Qt::Key_Down);  // the user picks "50%"
    QCOMPARE(app->_pv_zoom_var.get(), std::string("50%"));
    QCOMPARE(drawn_size(*app), QSize(240, 135));
    // Six pixels from the left edge lands on the tick box itself, not on empty space beside the
    // text.
    QTest::mouseClick(fit_box(), Qt::LeftButton, {}, QPoint(6, fit_box()->height() / 2));
    QVERIFY(!app->_pv_fit_smaller_only.get());

    win->close();
    QTRY_VERIFY(!app->_pv_win);
    app->_sync_popup_preview();  // closed: nothing happens
    // A picture of another shape arrives while the window is closed. Half of it is 76×135, which
    // cannot be mistaken for the 240×135 drawn before.
    show_picture(*app, gradient(152, 270));

    open();
    QCOMPARE(zoom_box()->currentText(), QString("50%"));
    QVERIFY(!fit_box()->isChecked());
    QCOMPARE(drawn_size(*app), QSize(76, 135));  // drawn at once
  }

  // While the window is open its picture is decoded at the canvas's size,
  // not the main preview's picture enlarged.
  void picture_comes_at_the_windows_own_size() {
    LOAD_AND_WAIT(app, fixture("wide1080.mp4"));
    open();
    QTRY_VERIFY_WITH_TIMEOUT(app->preview->window_picture_held(), 20000);
    const QSize canvas = canvas_of(*app)->size();
    const QSize drawn = drawn_size(*app);
    QVERIFY(drawn.width() > 480);
    QVERIFY(drawn.width() <= canvas.width() && drawn.height() <= canvas.height());
    // Touching the canvas in one direction shows that the picture was fitted to it, and the check
    // against 480 above rules out the main preview's picture at its own size.
    QVERIFY(drawn.width() == canvas.width() || drawn.height() == canvas.height());
    QCOMPARE(size_end(app->_pv_status_var.get()), std::to_string(drawn.width()) + "×" + std::to_string(drawn.height()));
    QCOMPARE(app->preview->_last_im()->width, 480);  // the main preview keeps its own
  }

  // Never larger than the source, and the frame of the preview's instant,
  // also after steps.
  void picture_is_the_previews_frame_up_to_the_source_size() {
    LOAD_AND_WAIT(app, fixture("index25.mp4"));
    app->time_entry->setText("1.48");
    app->refresh_preview();
    QTRY_VERIFY_WITH_TIMEOUT(vidprune::testing::preview_shown(*app), 20000);
    open();
    for (const int want : {37, 38, 39, 38}) {
      // The first round only looks at frame 37 (1.48 / 0.04). Later ones compare the wanted index
      // with the one shown: 38 and 39 step forward, the last 38 steps back.
      if (want != 37) app->nudge_frame(want > vidprune::testing::index_shown(*app->preview->_last_im()) ? 1 : -1);
      // Both conditions are needed: the main preview may have its new frame while the window still
      // waits for its own.
      QTRY_VERIFY_WITH_TIMEOUT(vidprune::testing::preview_shown(*app) && app->preview->window_picture_held(), 20000);
      QCOMPARE(drawn_size(*app), QSize(320, 64));
      QCOMPARE(drawn_index(*app), want);
    }
  }

  void follows_the_preview_and_drives_it() {
    LOAD_AND_WAIT(app, fixture("ntsc.mp4"));
    open();
    QCOMPARE(app->_pv_status_var.get(), std::string("ntsc.mp4   |   00:00.000   |   480×270"));
    QPushButton* forward = nullptr;
    for (QPushButton* b : app->_pv_win->findChildren<QPushButton*>())
      if (b->text() == "+1帧") forward = b;
    QTest::mouseClick(forward, Qt::LeftButton);
    QCOMPARE(app->cur_sec, 1001 / 30000.0);  // frame 1
    // Unchanged until the new picture comes, which is at once where the
    // load's decode holds frame 1 already.
    const std::string stepped = "ntsc.mp4   |   00:00.033   |   ";
    QVERIFY(app->_pv_status_var.get() == "ntsc.mp4   |   00:00.000   |   480×270" ||
            app->_pv_status_var.get().starts_with(stepped));
    // The window draws the main preview's picture (480×270) until the frame
    // cache holds it at the window's own size (the source's 640×360); which
    // of the two comes first depends on the machine's load, not on the step.
    QTRY_VERIFY_WITH_TIMEOUT(app->_pv_status_var.get().starts_with(stepped), 20000);
    const QSize drawn = drawn_size(*app);
    QVERIFY(drawn == QSize(480, 270) || drawn == QSize(640, 360));
    QCOMPARE(app->_pv_status_var.get(),
             stepped + std::to_string(drawn.width()) + "×" + std::to_string(drawn.height()));
  }
};

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(PreviewWindowTest)
#include "test_preview_window.moc"
