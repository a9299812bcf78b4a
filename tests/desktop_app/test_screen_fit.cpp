// The main window on the screens it must fit: 1920x1080 as it is and scaled
// to 125 % and 150 %, and 1366x768 (the program runs once per screen, with
// its config file and QT_SCALE_FACTOR). It starts on the screen with room
// for its frame, shows the progress without scrolling, and can be made as
// small as its minimum, with every panel still there.
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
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

}  // namespace

class ScreenFitTest : public QObject {
  Q_OBJECT

  static void show(RecordingApp& app) {
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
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
    // With the frame a window manager will draw, the window fits in the
    // free area, from its corner on (a window manager puts the frame where
    // the window is moved to).
    const QSize room = free.marginsRemoved(FRAME_GUESS).size();
    QCOMPARE(app.size(), size.isValid() ? size : QSize(1380, 900).boundedTo(room));
    if (!size.isValid()) QCOMPARE(app.pos(), free.topLeft());
    QVERIFY(free.contains(app.frameGeometry()));
    QVERIFY(app.minimumSize().width() <= room.width() && app.minimumSize().height() <= room.height());
    // The layout asks for no more than that either.
    QVERIFY2(app.minimumSizeHint().height() <= app.height(), qPrintable(QString::number(app.minimumSizeHint().height())));
    for (QWidget* w : {static_cast<QWidget*>(app.progress), static_cast<QWidget*>(app.progress_label)})
      QVERIFY2(in_view(w), w->metaObject()->className());
  }

  void shrinks_to_its_minimum_with_every_panel_shown() {
    RecordingApp app;
    show(app);
    app.resize(app.minimumSize());
    QCoreApplication::processEvents();
    QCOMPARE(app.size(), app.minimumSize());  // the layout asks for no more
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
    QVERIFY(in_view(app.progress));
    QVERIFY(in_view(app.progress_label));
  }
};

QTEST_MAIN(ScreenFitTest)
#include "test_screen_fit.moc"
