#pragma once
// Saving the edit in progress without holding the window: a burst of
// changes (each keystroke in the output folder's entry) is one write, made
// once the burst has settled, and the write (flushed to the disk, a slow
// or full disk included) runs on a thread of its own.
#include <QByteArray>
#include <QString>
#include <QTimer>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace vidprune {

class EditSaver {
 public:
  // How long the edit must stay unchanged before it is written.
  static constexpr int SETTLE_MS = 400;

  // `snapshot` gives the edit's bytes; it is called on the thread that owns
  // `owner` (the UI thread), when a write is due.
  EditSaver(QObject* owner, QString path, std::function<QByteArray()> snapshot);
  // A pending edit is written before the saver goes; waits for the writer.
  ~EditSaver();
  EditSaver(const EditSaver&) = delete;
  EditSaver& operator=(const EditSaver&) = delete;

  // The edit changed: it is written once it has settled.
  void request();
  // The saved edit is no longer wanted: a pending write is dropped and the
  // file removed (after a write under way).
  void discard();
  // Writes a pending edit now and waits until the file holds it.
  void flush();

 private:
  // The writer's next task: bytes to write, or none to remove the file.
  void post(std::optional<QByteArray> bytes);
  void writer_loop();

  const QString path_;
  const std::function<QByteArray()> snapshot_;
  QTimer settle_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::optional<QByteArray>> task_;  // the newest task wins
  bool busy_ = false;
  bool ending_ = false;
  std::thread writer_;
};

}  // namespace vidprune
