// Qt's own texts in the program's language: the buttons of a message box,
// the non-native file dialog, an entry's context menu.
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "desktop_app/platform/qt_translation.h"

namespace {

// Builds real Qt widgets, collects the texts they show and compares them with English before and
// Chinese after the translations are installed. One helper per widget gathers its texts, and the
// data-driven test picks the helper by the row's name. Order matters: Qt Test runs the slots as
// declared, so the English case has to come before the one that installs Chinese for the whole
// application.
QStringList texts_of(const QList<QAbstractButton*>& buttons) {
  QStringList out;
  for (const QAbstractButton* b : buttons) out << b->text();
  return out;
}

QStringList menu_texts(QLineEdit& entry) {
  std::unique_ptr<QMenu> menu(entry.createStandardContextMenu());
  QStringList out;
  // An action's text may carry its shortcut after a tab, so "复制(&C)\tCtrl+C" counts as "复制(&C)";
  // separators have no text to compare.
  for (const QAction* a : menu->actions())
    if (!a->isSeparator()) out << a->text().section('\t', 0, 0);
  return out;
}

QStringList message_box_buttons() {
  QMessageBox box(QMessageBox::Warning, "提示", "x", QMessageBox::Ok | QMessageBox::Cancel);
  return texts_of(box.findChild<QDialogButtonBox*>()->buttons());
}

QStringList file_dialog_texts() {
  QFileDialog dialog;
  // A native dialog would have no Qt labels or button box to find as children.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  QStringList out;
  for (const QLabel* l : dialog.findChildren<QLabel*>()) out << l->text();
  out << texts_of(dialog.findChild<QDialogButtonBox*>()->buttons());
  return out;
}

}  // namespace

class QtTextsTest : public QObject {
  Q_OBJECT

 private slots:
  void missing_translations_leave_english() {
    QTemporaryDir empty;
    QVERIFY(!vidprune::install_qt_chinese(*qApp, empty.path()));
    QVERIFY(message_box_buttons().contains("OK"));
  }

  void chinese_once_installed_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("expected");  // each among the texts shown
    QTest::newRow("message box") << "message box" << QStringList{"确定", "取消"};
    QTest::newRow("entry menu") << "entry menu" << QStringList{"撤消(&U)", "复制(&C)", "粘贴(&P)", "全选"};
    QTest::newRow("file dialog") << "file dialog" << QStringList{"查找范围：", "文件类型：", "打开(&O)", "取消"};
  }
  void chinese_once_installed() {
    QFETCH(QString, where);
    QFETCH(QStringList, expected);
    // Static, so the installation happens once, at the first row, and the later rows reuse its
    // result.
    static const bool installed = vidprune::install_qt_chinese(*qApp);
    QVERIFY(installed);
    QLineEdit entry("片段");
    const QStringList shown = where == "message box" ? message_box_buttons()
                              : where == "entry menu" ? menu_texts(entry)
                                                      : file_dialog_texts();
    for (const QString& text : expected) QVERIFY2(shown.contains(text), qPrintable(shown.join(" | ")));
  }
};

QTEST_MAIN(QtTextsTest)
#include "test_qt_texts.moc"
