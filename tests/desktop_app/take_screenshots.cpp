// Pictures of the desktop program for the docs, made by driving the real App
// as the tests do:
//   take_screenshots VIDEO OUT_DIR
// saves OUT_DIR/screenshot-loaded.png (the main window with VIDEO loaded, a
// few rules entered) and OUT_DIR/screenshot-preview-window.png (the detached
// preview window);
//   take_screenshots --run VIDEO OUT.png
// saves the main window during a run on VIDEO, its first job a quarter done;
//   take_screenshots --restore VIDEO OUT.png
// saves the screen at a start that offers back an edit of VIDEO left last
// time (in the application-data folder of XDG_DATA_HOME).
// Run it on a real display (./dev screenshot uses Xvfb).
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QTreeWidget>

#include <cstdio>
#include <cstring>

#include "desktop_app/app/app.h"
#include "desktop_app/app/edit_json.h"
#include "desktop_app/platform/qt_translation.h"
#include "desktop_app/widgets/task_table.h"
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

// The window while a deletion range and two frames are cut from the video.
int run_picture(const char* video, const QString& path) {
  vidprune::ConsoleApp app;
  if (!open_video(app, video)) return 1;
  app.out_dir.set(QDir::temp().filePath("vidprune-输出").toStdString());
  app.keep_audio.set(false);  // the test videos of this size have none
  app.range_start->setText("00:02.000");
  app.range_end->setText("00:03.500");
  app.add_range();
  for (const char* t : {"00:06.000", "00:06.040"}) {
    app.point_entry->setText(t);
    app.add_point();
  }
  app.start();
  QElapsedTimer limit;
  limit.start();
  while (app.processing && app.progress->value() < 250 && limit.elapsed() < 60000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  const bool ok = app.processing && save(&app, path);
  if (!app.processing) std::fprintf(stderr, "the run ended first: %s\n", app.tree->topLevelItem(0)->text(vidprune::TASK_STATUS).toUtf8().constData());
  app.stop();
  return ok ? 0 : 1;
}

// Answers the restore offer once the screen, with the offer on it, is saved.
class RestoreShot : public vidprune::ConsoleApp {
 public:
  explicit RestoreShot(QString path) : path_(std::move(path)) {}
  bool ask_yes_no(const std::string& title, const std::string& text) override {
    QTimer::singleShot(800, this, [this] {
      saved = save_screen();
      if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
    App::ask_yes_no(title, text);
    return false;  // the saved edit stays for the next picture
  }
  bool saved = false;

 private:
  bool save_screen() {
    const bool ok = QGuiApplication::primaryScreen()->grabWindow(0).save(path_);
    std::printf("%s %s\n", ok ? "saved" : "could not save", path_.toUtf8().constData());
    return ok;
  }
  QString path_;
};

int restore_picture(const char* video, const QString& path) {
  vidprune::SavedEdit edit;
  edit.video = QDir::current().absoluteFilePath(video).toStdString();
  edit.out_dir = QDir::temp().filePath("vidprune-输出").toStdString();
  edit.rules = {{1.2, 4.0, 6.04}, {{6.0, 7.5}}};
  QDir().mkpath(QFileInfo(vidprune::App::_edit_file_path()).path());
  vidprune::write_file_atomically(vidprune::App::_edit_file_path(), vidprune::saved_edit_json(edit, {}));
  RestoreShot app(path);
  app.show();
  settle(500);
  app.offer_restore();
  return app.saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  vidprune::install_qt_chinese(application);  // the boxes' buttons, as the program shows them
  if (argc == 4 && std::strcmp(argv[1], "--run") == 0) return run_picture(argv[2], QString::fromLocal8Bit(argv[3]));
  if (argc == 4 && std::strcmp(argv[1], "--restore") == 0)
    return restore_picture(argv[2], QString::fromLocal8Bit(argv[3]));
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: take_screenshots VIDEO OUT_DIR | take_screenshots --run VIDEO OUT.png | "
                 "take_screenshots --restore VIDEO OUT.png\n");
    return 2;
  }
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
  while (!app.preview->window_picture_held() && waited.elapsed() < 20000) settle(100);
  return save(app._pv_win, out.filePath("screenshot-preview-window.png")) ? 0 : 1;
}
