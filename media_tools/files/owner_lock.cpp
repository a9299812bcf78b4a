#include "media_tools/files/owner_lock.h"

#include <stdexcept>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include <chrono>
#include <thread>

#include "media_tools/text/windows_text.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace vidprune {
namespace {

[[noreturn]] void cannot_lock(const std::string& path, const std::error_code& reason) {
  throw std::runtime_error("无法创建临时文件“" + path + "”：" + reason.message());
}

#ifndef _WIN32
// Whether the descriptor's file is still the one at the path: a lock taken
// on a file that another run removed in the meantime marks nothing.
bool still_there(int fd, const std::string& path) {
  struct stat held {}, named {};
  return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}
#endif

}  // namespace

#ifdef _WIN32

OwnerLock::OwnerLock(std::string path) : path_(std::move(path)) {
  // A run checking whether the file is abandoned holds it for a moment.
  for (int attempt = 0;; ++attempt) {
    const HANDLE h = CreateFileW(utf8_to_wide(path_).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      handle_ = reinterpret_cast<std::intptr_t>(h);
      return;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION || attempt == 100)
      cannot_lock(path_, std::error_code(static_cast<int>(error), std::system_category()));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

OwnerLock::~OwnerLock() { CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

bool remove_if_abandoned(const std::string& lock_path, const std::function<void()>& remove_owned) {
  // Opens only when no live run holds it; removed when closed.
  const HANDLE h = CreateFileW(utf8_to_wide(lock_path).c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  remove_owned();
  CloseHandle(h);
  return true;
}

#else

OwnerLock::OwnerLock(std::string path) : path_(std::move(path)) {
  for (;;) {
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) cannot_lock(path_, std::error_code(errno, std::generic_category()));
    // A run checking whether the file is abandoned holds it for a moment.
    int rc;
    while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
      const int error = errno;
      ::close(fd);
      cannot_lock(path_, std::error_code(error, std::generic_category()));
    }
    // That run found it free before we held it and removed it: anew.
    if (still_there(fd, path_)) {
      handle_ = fd;
      return;
    }
    ::close(fd);
  }
}

OwnerLock::~OwnerLock() {
  // Removed while held: a run that opened it meanwhile finds it gone.
  ::unlink(path_.c_str());
  ::close(static_cast<int>(handle_));
}

bool remove_if_abandoned(const std::string& lock_path, const std::function<void()>& remove_owned) {
  const int fd = ::open(lock_path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  const bool abandoned = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && still_there(fd, lock_path);
  if (abandoned) {
    remove_owned();
    ::unlink(lock_path.c_str());
  }
  ::close(fd);
  return abandoned;
}

#endif

}  // namespace vidprune
