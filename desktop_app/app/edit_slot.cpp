#include "desktop_app/app/edit_slot.h"

#include <QDir>
#include <QLockFile>

#include <memory>

namespace vidprune {
namespace {

// No one keeps more instances than this open; past it the last slot is shared.
constexpr int MAX_SLOTS = 64;

QString slot_name(int n) { return n == 1 ? "edit.json" : QString("edit-%1.json").arg(n); }

struct HeldSlot {
  QString folder;
  QString path;
  std::unique_ptr<QLockFile> lock;
};

}  // namespace

QString claim_edit_file(const QString& folder) {
  static HeldSlot held;  // for the process's life: the lock goes with it
  if (held.lock && held.folder == folder) return held.path;
  held = {};
  QDir().mkpath(folder);
  for (int n = 1; n <= MAX_SLOTS; ++n) {
    const QString path = folder + "/" + slot_name(n);
    auto lock = std::make_unique<QLockFile>(path + ".lock");
    lock->setStaleLockTime(0);  // only an ended owner frees a slot, never its age
    if (lock->tryLock(0)) {
      held = {folder, path, std::move(lock)};
      return path;
    }
  }
  return folder + "/" + slot_name(1);
}

}  // namespace vidprune
