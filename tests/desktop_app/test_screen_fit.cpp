// The main window on a 1920x1080 screen, as it is and scaled to 150 % (the
// program runs twice, with QT_SCALE_FACTOR unset and 1.5): it starts on the
// screen and can be made as small as its minimum, with every panel still
// there.
#include <QGroupBox>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QtTest>
#include <QWindow>

#include "desktop_app/widgets/preview_box.h"
#include "desktop_app/widgets/task_table.h"
#include "recording_app.h"

using vidprune::testing::RecordingApp;

class ScreenFitTest : public QObject {
  Q_OBJECT

  static void show(RecordingApp& app) {
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
  }

 private slots:
  void starts_on_the_screen_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSize>("size");     // empty: as large as the free area allows
    QTest::addColumn<QSize>("minimum");  // empty height: as high as the free area allows
    QTest::newRow("100 %") << 1.0 << QSize(1380, 900) << QSize(1200, 760);
    QTest::newRow("150 %") << 1.5 << QSize() << QSize(1200, -1);
  }
  void starts_on_the_screen() {
    QFETCH(double, scale);
    QFETCH(QSize, size);
    QFETCH(QSize, minimum);
    if (qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble() != scale) QSKIP("another screen scale");
    RecordingApp app;
    show(app);
    const QRect free = app.screen()->availableGeometry();
    QCOMPARE(free.size(), QSize(1920, 1080) / scale);
    QVERIFY(free.contains(app.frameGeometry()));
    const QMargins frame = app.windowHandle()->frameMargins();
    const QSize room = free.marginsRemoved(frame).size();
    QCOMPARE(app.size(), size.isValid() ? size : room);
    QCOMPARE(app.minimumSize(), minimum.height() > 0 ? minimum : QSize(minimum.width(), room.height()));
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
  }
};

QTEST_MAIN(ScreenFitTest)
#include "test_screen_fit.moc"
