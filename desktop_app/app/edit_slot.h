#pragma once
// Where this running instance keeps its edit in progress: two instances
// side by side must not write over, nor remove, each other's saved edit.
#include <QString>

namespace vidprune {

// The first of folder/edit.json, edit-2.json, edit-3.json, … that no other
// running instance holds, held from the first call on by a lock file beside
// it (edit.json.lock) until this process ends; the same path at every later
// call with the same folder. A lock left by an instance that has ended is
// taken over. Without a lockable slot (a folder that cannot be written),
// edit.json, which then cannot be written either.
QString claim_edit_file(const QString& folder);

}  // namespace vidprune
