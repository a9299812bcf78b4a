// Where the keyboard focus is and stays: the main window's keys act on the
// window, and none of them may press, tick or walk to a control the user
// did not mean.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "recording_app.h"

using vidprune::UiAction;
using vidprune::testing::RecordingApp;
using vidprune::testing::lines;

namespace {

// What a stray press could change.
struct Snapshot {
  QStringList points, ranges;
  std::string out_dir;
  QList<bool> ticks;
  bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const RecordingApp& app) {
  Snapshot s{lines(app.points_box), lines(app.ranges_box), app.out_dir.get(), {}};
  for (QCheckBox* box : app.findChildren<QCheckBox*>()) s.ticks << box->isChecked();
  return s;
}

// Where the keyboard sends a key while the main window is active.
QWidget* key_target(QWidget* window) { return window->focusWidget() ? window->focusWidget() : window; }

const std::vector<UiAction> ARROW_ACTIONS = {UiAction::NudgeFrameBack, UiAction::NudgeFrameForward,
                                             UiAction::NudgeTimeForward, UiAction::NudgeTimeBack};

}  // namespace

class FocusTest : public QObject {
  Q_OBJECT

  std::unique_ptr<RecordingApp> app;
  QTemporaryDir no_tools;  // PATH: the file manager and the players stay unstarted

  void show_app() {
    app = std::make_unique<RecordingApp>();
    vidprune::testing::show_active(app.get());
  }

  void press_arrows(QWidget* window) {
    for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down})
      QTest::keyClick(key_target(window), key);
  }

 private slots:
  void initTestCase() { qputenv("PATH", no_tools.path().toLocal8Bit()); }
  void cleanup() { app.reset(); }

  void the_window_holds_the_focus_at_start() {
    show_app();
    QCOMPARE(QApplication::focusWidget(), app.get());
    QTest::keyClick(key_target(app.get()), Qt::Key_Space);
    QTRY_COMPARE(app->invoked, std::vector<UiAction>{UiAction::RefreshPreview});
    QVERIFY(app->asked.empty());
    QVERIFY(app->shown.empty());
  }

  // Every button and check box of the window, found as the window has them.
  void keys_after_a_click_reach_no_control_data() {
    QTest::addColumn<int>("index");
    RecordingApp probe;
    const auto controls = probe.findChildren<QAbstractButton*>();
    for (int i = 0; i < controls.size(); ++i)
      QTest::addRow("%d %s", i, qPrintable(controls[i]->text())) << i;
  }
  void keys_after_a_click_reach_no_control() {
    QFETCH(int, index);
    show_app();
    app->rules->frame_points = {1.0, 2.0};
    app->rules->_refresh_points_box();
    app->rules->range_list = {{3.0, 4.0}};
    app->rules->_refresh_ranges_box();
    QAbstractButton* control = app->findChildren<QAbstractButton*>()[index];

    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(6, control->height() / 2));
    // A window the click opened (the detached preview) is closed again.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != app.get() && w->isVisible()) w->close();
    app->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(app.get()));
    QCoreApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    const Snapshot before = snapshot(*app);
    const auto shown = app->shown.size();
    const auto asked = app->asked.size();
    app->invoked.clear();

    press_arrows(app.get());
    QTest::keyClick(key_target(app.get()), Qt::Key_Space);
    std::vector<UiAction> keys = ARROW_ACTIONS;
    keys.push_back(UiAction::RefreshPreview);
    QTRY_COMPARE(app->invoked, keys);  // the keys' own actions, and nothing pressed
    QCOMPARE(QApplication::focusWidget(), focus);
    QVERIFY(snapshot(*app) == before);
    QCOMPARE(app->shown.size(), shown);
    QCOMPARE(app->asked.size(), asked);

    // Reached by Tab, the control keeps the focus through the arrow keys.
    if (!control->isEnabled()) return;
    control->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), control);
    app->invoked.clear();
    press_arrows(app.get());
    QTRY_COMPARE(app->invoked, ARROW_ACTIONS);
    QCOMPARE(QApplication::focusWidget(), control);
    QVERIFY(snapshot(*app) == before);
  }
};

QTEST_MAIN(FocusTest)
#include "test_focus.moc"
