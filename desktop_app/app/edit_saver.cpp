/*
 * Passes edit snapshots from the timer's thread to one writer thread through a single task slot
 * guarded by mutex_. A newer task replaces one not yet started, so intermediate states may never
 * reach the disk. One condition variable serves both directions: it wakes the writer for work and
 * flush when the work is done.
 */
#include "desktop_app/app/edit_saver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

#include "desktop_app/app/edit_json.h"

namespace vidprune {

// The thread starts in the initializer list, so writer_ must stay the last member: writer_loop
// uses the mutex, the condition and the flags at once.
EditSaver::EditSaver(QObject* owner, QString path, std::function<QByteArray()> snapshot)
    : path_(std::move(path)), snapshot_(std::move(snapshot)), writer_([this] { writer_loop(); }) {
  settle_.setSingleShot(true);
  settle_.setInterval(SETTLE_MS);
  QObject::connect(&settle_, &QTimer::timeout, owner, [this] { post(snapshot_()); });
}

EditSaver::~EditSaver() {
  flush();
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  writer_.join();
}

// Starting a running timer restarts it, which is what merges a burst into one write.
void EditSaver::request() { settle_.start(); }

void EditSaver::discard() {
  // Stopped first, or a later timeout would write the file again after its removal.
  settle_.stop();
  post(std::nullopt);
}

void EditSaver::flush() {
  if (settle_.isActive()) {
    settle_.stop();
    post(snapshot_());
  }
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !task_ && !busy_; });
}

void EditSaver::post(std::optional<QByteArray> bytes) {
  {
    std::lock_guard lock(mutex_);
    task_ = std::move(bytes);
  }
  changed_.notify_all();
}

void EditSaver::writer_loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return task_ || ending_; });
    if (!task_) return;
    const std::optional<QByteArray> bytes = std::move(*task_);
    task_.reset();
    // The slot is already empty during the write, so flush needs this flag to know that work is
    // still under way.
    busy_ = true;
    lock.unlock();
    try {
      if (bytes) {
        QDir().mkpath(QFileInfo(path_).path());
        write_file_atomically(path_, *bytes);
      } else {
        QFile::remove(path_);
      }
    } catch (const std::exception&) {
      // A side step: the edit itself goes on; the next change tries again.
    }
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace vidprune
