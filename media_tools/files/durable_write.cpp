/*
 * Writes files and flushes them to the disk, with one set of functions on Win32 handles and a
 * matching one on POSIX descriptors. replace_file_contents builds on the others: it writes and
 * flushes a temporary file, then renames it over the target, so the path holds either the old
 * content or the new. write_whole_file alone truncates the file in place and gives no such
 * promise. Small owner structs close the file when a step throws.
 */
#include "media_tools/files/durable_write.h"

#include <algorithm>
#include <cerrno>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include "media_tools/text/windows_text.h"
#else
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#endif

namespace vidprune {
namespace {

#ifdef _WIN32
[[noreturn]] void fail(const char* what) {
  // The error code is read before the exception unwinds, since closing the handle on the way out
  // could change it.
  throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

// Owns one handle.
struct Handle {
  HANDLE h;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
#else
[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// Owns one descriptor; a failed close (a network disk reporting a failed
// write late) is a failed write.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  void close() {
    const int owned = fd;
    // Given up before closing: if the close fails and throws, the destructor must not close the
    // same number again, which may by then belong to another file.
    fd = -1;
    if (::close(owned) != 0 && errno != EINTR) fail("close");
  }
};

void fsync_or_fail(int fd) {
  while (::fsync(fd) != 0)
    if (errno != EINTR) fail("fsync");
}
#endif

// A name beside the path that no other writer picks.
std::string temporary_beside(const std::string& path) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  // Staying in the target's folder keeps the rename within one file system, where it can replace
  // the target in one step.
  return path + ".~" + std::to_string(random() % 1000000000000ULL);
}

}  // namespace

#ifdef _WIN32

void write_whole_file(const std::string& path, std::string_view bytes, bool durable) {
  const Handle file{CreateFileW(utf8_to_wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.h == INVALID_HANDLE_VALUE) fail("CreateFileW");
  while (!bytes.empty()) {
    DWORD written = 0;
    // WriteFile takes a 32-bit count, so larger content goes out in pieces of at most 1 GiB; a
    // plain cast would turn 4 GiB into 0.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!WriteFile(file.h, bytes.data(), chunk, &written, nullptr)) fail("WriteFile");
    bytes.remove_prefix(written);
  }
  if (durable && !FlushFileBuffers(file.h)) fail("FlushFileBuffers");
}

void sync_file(const std::string& path) {
  // FlushFileBuffers needs a handle with write access, even though nothing is written here.
  const Handle file{CreateFileW(utf8_to_wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.h == INVALID_HANDLE_VALUE) fail("CreateFileW");
  if (!FlushFileBuffers(file.h)) fail("FlushFileBuffers");
}

void sync_folder(const std::string&) {}

void replace_file_contents(const std::string& path, std::string_view bytes) {
  const std::string temp = temporary_beside(path);
  try {
    write_whole_file(temp, bytes, true);
    if (!MoveFileExW(utf8_to_wide(temp).c_str(), utf8_to_wide(path).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      fail("MoveFileExW");
  } catch (...) {
    // The handle is already closed here, whether write_whole_file returned or threw, so it does
    // not stand in the way of the deletion.
    DeleteFileW(utf8_to_wide(temp).c_str());
    throw;
  }
}

#else

void write_whole_file(const std::string& path, std::string_view bytes, bool durable) {
  Fd file{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
  if (file.fd < 0) fail("open");
  while (!bytes.empty()) {
    const ssize_t n = ::write(file.fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("write");
    // A write may take only part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (durable) fsync_or_fail(file.fd);
  // Closed explicitly because the destructor ignores a failed close, while this one throws.
  file.close();
}

void sync_file(const std::string& path) {
  Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) fail("open");
  fsync_or_fail(file.fd);
}

void sync_folder(const std::string& folder) {
  const Fd dir{::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd >= 0) ::fsync(dir.fd);
}

void replace_file_contents(const std::string& path, std::string_view bytes) {
  const std::string temp = temporary_beside(path);
  try {
    write_whole_file(temp, bytes, true);
    if (std::rename(temp.c_str(), path.c_str()) != 0) fail("rename");
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  const std::size_t slash = path.rfind('/');
  // "a.json" flushes ".", "/a.json" flushes "/", and "/x/a.json" flushes "/x".
  sync_folder(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash));
}

#endif

}  // namespace vidprune
