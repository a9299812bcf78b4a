#pragma once
// Writing files so that what a rename publishes is on the disk first, as
// careful writers do: a power cut after the rename must not leave an empty
// or half file under the final name. Paths are UTF-8 text. Failures throw
// std::system_error with the system's reason (a full disk, a read-only
// folder).
#include <string>
#include <string_view>

namespace vidprune {

// Writes the bytes as the whole of the file at the path, replacing one
// there; flushed to the disk first when `durable`.
void write_whole_file(const std::string& path, std::string_view bytes, bool durable = false);

// Flushes what was written to the file at the path to the disk.
void sync_file(const std::string& path);

// Flushes the folder's own record of its names (a rename in it) to the
// disk. Failures are ignored: not every file system can; Windows has no such
// call for folders and keeps a rename with the file.
void sync_folder(const std::string& folder);

// The bytes as the new whole content of the file at the path, all or
// nothing: written and flushed beside it, renamed over it, and the folder
// flushed after.
void replace_file_contents(const std::string& path, std::string_view bytes);

}  // namespace vidprune
