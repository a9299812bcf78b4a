#pragma once
// The two files an edit is kept in: a rules file the user saves and loads
// ("保存规则…" / "载入规则…"), and the edit in progress that the window saves
// on every change and offers back at the next start. Both are small,
// versioned JSON; both are read by one validating parser that refuses what
// it does not understand, so that a damaged or foreign file changes nothing.
#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <string>

#include "desktop_app/app/rule_lists.h"

namespace vidprune {

// A file that cannot be read or written; what() is the message for the user.
struct EditFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The window's check boxes.
struct EditSwitches {
  bool keep_audio = true;
  bool copy_audio = false;
  bool smart_render = true;
  bool drag_preview = false;
  bool auto_point_on_drag = false;
  bool operator==(const EditSwitches&) const = default;
};

struct SavedEdit {
  std::string video;  // empty: none loaded
  std::string out_dir;
  EditSwitches switches;
  RuleSet rules;
  bool operator==(const SavedEdit&) const = default;
};

// Times in seconds, and for the reader the frames each rule deletes on the
// loaded video's timeline (none while no video is loaded).
QByteArray rules_file_json(const RuleSet& rules, const FrameTimeline& timeline);
RuleSet read_rules_file(const QByteArray& bytes);

QByteArray saved_edit_json(const SavedEdit& edit, const FrameTimeline& timeline);
SavedEdit read_saved_edit(const QByteArray& bytes);

// Writes a temporary file beside `path`, flushed to the disk, and renames it
// over `path`, so that a crash or a power cut leaves the old file or the new
// one, never half of one (replace_file_contents).
void write_file_atomically(const QString& path, const QByteArray& bytes);

}  // namespace vidprune
