#pragma once
// The real App for programs that drive it without a person: the benchmarks
// and the screenshot tool. Message boxes go to standard error, the open-file
// dialog answers with a path set beforehand.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>

#include <cstdio>
#include <string>

#include "desktop_app/app/app.h"

namespace vidprune {

class ConsoleApp : public App {
 public:
  void show_error(const std::string& title, const std::string& text) override {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  }
  void show_warning(const std::string& title, const std::string& text) override { show_error(title, text); }
  std::string ask_open_file(const std::string&, const std::string& = {}) override { return video; }

  std::string video;  // what the open-file dialog answers
};

// The latest request's picture (the last one stays, marked busy, until then).
inline bool picture_shown(const App& app) { return !app.preview_label->pixmap().isNull() && !app.preview->busy(); }

// Runs the event loop until the preview shows a picture; false when the
// grab failed (no further event would come) or after 30 s. It sleeps between
// events, so a measurement around it is not disturbed.
inline bool wait_for_picture(const App& app) {
  QElapsedTimer limit;
  limit.start();
  while (!picture_shown(app)) {
    if (app.preview_label->text().startsWith("预览失败：") || limit.elapsed() > 30000) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// Shows the window and loads `path` into it as the open-file dialog would;
// false when no picture came (see wait_for_picture).
inline bool open_video(ConsoleApp& app, const std::string& path) {
  app.video = path;
  app.show();
  app.add_one_file();
  return wait_for_picture(app);
}

}  // namespace vidprune
