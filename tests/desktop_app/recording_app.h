#pragma once
// The real App, with the dialog seam replaced by a record of what would have
// been shown, and a record of the actions its controls asked for.
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

#include <string>
#include <system_error>
#include <vector>

#include "desktop_app/app/app.h"

namespace vidprune::testing {

struct Shown {
  std::string kind;  // "error" or "warning"
  std::string title;
  std::string text;
  bool operator==(const Shown&) const = default;
};

class RecordingApp : public App {
 public:
  void show_error(const std::string& title, const std::string& text) override {
    shown.push_back({"error", title, text});
  }
  void show_warning(const std::string& title, const std::string& text) override {
    shown.push_back({"warning", title, text});
  }
  std::string ask_open_file(const std::string& title, const std::string& filter = {}) override {
    asked.push_back(title);
    open_file_filter = filter;
    return open_file_answer;
  }
  std::string ask_directory(const std::string& title) override {
    asked.push_back(title);
    return directory_answer;
  }
  std::string ask_save_file(const std::string& title) override {
    asked.push_back(title);
    return save_file_answer;
  }
  bool ask_yes_no(const std::string& title, const std::string& text) override {
    asked.push_back(title + ": " + text);
    return yes_no_answer;
  }
  int ask_choice(const std::string& title, const std::string& text, const std::vector<std::string>& buttons,
                 int escape) override {
    asked.push_back(title + ": " + text);
    choices_offered = buttons;
    return choice_answer < 0 ? escape : choice_answer;
  }
  void _start_thread(std::function<void()> body) override {
    if (thread_fails) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    App::_start_thread(std::move(body));
  }
  void _invoke(UiAction action) override {
    invoked.push_back(action);
    App::_invoke(action);
  }

  std::vector<Shown> shown;
  std::vector<std::string> asked;  // titles of the dialogs, in order
  std::string open_file_answer;    // empty: the dialog is cancelled
  std::string open_file_filter;    // of the last open dialog
  std::string directory_answer;
  std::string save_file_answer;
  bool yes_no_answer = false;
  int choice_answer = -1;  // the button's index; -1: the box is closed
  std::vector<std::string> choices_offered;  // by the last question
  std::vector<UiAction> invoked;
  bool thread_fails = false;  // the system has no thread to spare
};

// Shows the window and waits until it is the active one, as a start leaves it.
inline void show_active(QWidget* window) {
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window));
  window->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window));
}

// The lines a list box shows.
inline QStringList lines(const QListWidget* box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i) out << box->item(i)->text();
  return out;
}

// Types the text key by key (keyClicks takes ASCII only).
inline void type_into(QLineEdit* entry, const QString& text) {
  entry->clear();
  for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, entry, Qt::Key_unknown, QString(c), {});
}

}  // namespace vidprune::testing
