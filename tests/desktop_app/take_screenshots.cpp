// Pictures of the desktop program for the docs, made by driving the real App
// as the tests do: take_screenshots VIDEO OUT_DIR
// Saves OUT_DIR/screenshot-loaded.png (the main window with VIDEO loaded, a
// few rules entered) and OUT_DIR/screenshot-preview-window.png (the detached
// preview window). Run it on a real display (./dev screenshot uses Xvfb).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

#include <cstdio>

#include "desktop_app/app.h"
#include "tests/desktop_app/console_app.h"

namespace {

// Lets the window settle and paint for `ms` milliseconds.
void settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool save(QWidget* w, const QString& path) {
  const bool ok = w->grab().save(path);
  std::printf("%s %s\n", ok ? "saved" : "could not save", path.toUtf8().constData());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: take_screenshots VIDEO OUT_DIR\n");
    return 2;
  }
  QApplication application(argc, argv);
  const QDir out(QString::fromLocal8Bit(argv[2]));
  vidprune::ConsoleApp app;
  app.video = argv[1];
  app.show();
  app.add_one_file();
  if (!wait_for_picture(app)) return 1;
  app.time_entry->setText("00:04.000");
  app.refresh_preview();
  if (!wait_for_picture(app)) return 1;
  app.point_entry->setText("00:01.200");
  app.add_point();
  app.add_point_from_preview();
  app.range_start->setText("6");
  app.range_end->setText("7.5");
  app.add_range();
  settle(500);
  if (!save(&app, out.filePath("screenshot-loaded.png"))) return 1;

  app._pv_fit_smaller_only.set(false);  // fill the window
  app.open_preview_window();
  settle(800);
  // The window's own picture, decoded at its size, once it has come.
  QElapsedTimer waited;
  waited.start();
  while (!app._pv_has_big && waited.elapsed() < 20000) settle(100);
  return save(app._pv_win, out.filePath("screenshot-preview-window.png")) ? 0 : 1;
}
