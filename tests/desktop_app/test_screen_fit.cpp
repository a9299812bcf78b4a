// The main window on the screens it must fit: 1920x1080 as it is and scaled
// to 125 % and 150 %, and 1366x768 (the program runs once per screen, with
// its config file and QT_SCALE_FACTOR), on Qt's offscreen screens and on an
// X server under a real window manager (under-openbox), which tells the
// frame only once it has framed the window. It starts on the screen with
// its whole frame, title bar included, shows the run's settings, Start, Stop
// and the progress without scrolling, and can be made as small as its
// minimum, with every panel still there.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QtTest>
#include <QWindow>

#include "desktop_app/widgets/preview_box.h"
#include "desktop_app/widgets/task_table.h"
#include "recording_app.h"

using vidprune::testing::RecordingApp;

namespace {

// The frame the window keeps room for while the system has told none.
const QMargins FRAME_GUESS(4, 40, 4, 4);

// Wholly shown: inside the window and not hidden by a scrolled panel.
bool in_view(QWidget* w) { return w->isVisible() && w->visibleRegion().boundingRect() == w->rect(); }

// A window manager's frame has a title bar; Qt's offscreen screens tell a
// 1-pixel border.
bool under_window_manager() { return QGuiApplication::platformName() == "xcb"; }

// The frame the window fits itself to: the real one once told.
QMargins frame_of(QWidget& window) {
  const QMargins told = window.windowHandle()->frameMargins();
  return told.top() >= 10 ? told : FRAME_GUESS;
}

// What must be in view without scrolling on every screen.
QList<QWidget*> run_controls(RecordingApp& app) {
  QList<QWidget*> controls = {static_cast<QWidget*>(app.progress), app.progress_label, app.start_btn, app.stop_btn};
  for (QCheckBox* box : app.findChildren<QCheckBox*>())
    if (box->text().startsWith("保留音频") || box->text().startsWith("智能渲染")) controls << box;
  return controls;
}

}  // namespace

class ScreenFitTest : public QObject {
  Q_OBJECT

  static void show(RecordingApp& app) {
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    // A window manager tells the frame after it has framed the window; the
    // window fits itself again then.
    if (under_window_manager()) {
      QTRY_VERIFY(app.windowHandle()->frameMargins().top() >= 10);
      QTRY_VERIFY(app.screen()->availableGeometry().contains(app.frameGeometry()));
    }
  }

  static bool this_screen(QSize screen, double scale) {
    const double running = qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble();
    return running == scale && QGuiApplication::primaryScreen()->size() * scale == screen;
  }

 private slots:
  void starts_on_the_screen_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSize>("size");  // empty: as large as the free area allows
    QTest::newRow("1920x1080 at 100 %") << QSize(1920, 1080) << 1.0 << QSize(1380, 900);
    QTest::newRow("1920x1080 at 125 %") << QSize(1920, 1080) << 1.25 << QSize();
    QTest::newRow("1920x1080 at 150 %") << QSize(1920, 1080) << 1.5 << QSize();
    QTest::newRow("1366x768") << QSize(1366, 768) << 1.0 << QSize();
  }
  void starts_on_the_screen() {
    QFETCH(QSize, screen);
    QFETCH(double, scale);
    QFETCH(QSize, size);
    if (!this_screen(screen, scale)) QSKIP("another screen");
    RecordingApp app;
    show(app);
    const QRect free = app.screen()->availableGeometry();
    // With its frame (the one a window manager will draw while none is
    // told), the window fits in the free area; one that has to shrink takes
    // all of it that the frame leaves, from the corner on.
    const QMargins frame = frame_of(app);
    const QSize room = free.marginsRemoved(frame).size();
    const QRect framed = app.geometry().marginsAdded(frame);
    QVERIFY2(free.contains(framed), qPrintable(QString("%1,%2 %3x%4").arg(framed.x()).arg(framed.y()).arg(framed.width()).arg(framed.height())));
    QVERIFY(free.contains(app.frameGeometry()));
    if (size.isValid()) {
      QCOMPARE(app.size(), size);
    } else {
      // A fractional scale rounds the frame up by a pixel on each side, and
      // its pixels either way.
      const QSize expected = QSize(1380, 900).boundedTo(room);
      QVERIFY(qAbs(app.width() - expected.width()) <= 4 && qAbs(app.height() - expected.height()) <= 4);
      QVERIFY((framed.topLeft() - free.topLeft()).manhattanLength() <= 2);
    }
    QVERIFY(app.minimumSize().width() <= room.width() && app.minimumSize().height() <= room.height());
    // The layout asks for no more than that either.
    QVERIFY2(app.minimumSizeHint().height() <= app.height(), qPrintable(QString::number(app.minimumSizeHint().height())));
    for (QWidget* w : run_controls(app)) QVERIFY2(w && in_view(w), w ? w->metaObject()->className() : "missing");
  }

  void shrinks_to_its_minimum_with_every_panel_shown() {
    RecordingApp app;
    show(app);
    app.resize(app.minimumSize());
    // The layout asks for no more (a window manager answers later, and may
    // round a scaled size by a pixel).
    const auto at_minimum = [&app] {
      const QSize off = app.size() - app.minimumSize();
      return qAbs(off.width()) <= 1 && qAbs(off.height()) <= 1;
    };
    QTRY_VERIFY2(at_minimum(), qPrintable(QString("%1x%2").arg(app.width()).arg(app.height())));
    QTRY_VERIFY(app.screen()->availableGeometry().contains(app.frameGeometry()));
    const QRect free = app.screen()->availableGeometry();
    QVERIFY(free.contains(app.frameGeometry()));
    const QRect window = app.rect();
    QList<QWidget*> panels = {app.findChild<QSplitter*>(), app.right_canvas};
    panels << app.preview_box << app.tree;
    for (QGroupBox* g : app.findChildren<QGroupBox*>())
      if (g->parentWidget() == app.centralWidget()) panels << g;
    for (QWidget* w : panels) {
      QVERIFY2(window.contains(QRect(w->mapTo(&app, QPoint(0, 0)), w->size())), qPrintable(w->objectName()));
      QVERIFY(w->height() >= w->minimumSizeHint().height());
    }
    for (QWidget* w : run_controls(app)) QVERIFY2(w && in_view(w), w ? w->metaObject()->className() : "missing");
  }
};

QTEST_MAIN(ScreenFitTest)
#include "test_screen_fit.moc"
