/*
 * Reads a whole file into memory, provided the path leads to an ordinary file and the content
 * stays within the caller's limit. A file of another kind is refused with NotAFile; other failures
 * throw std::runtime_error naming the path. On POSIX the file is opened first and its kind is
 * asked of the descriptor, so the file tested is the file read; on Windows the path is checked
 * before it is opened.
 */
#include "media_tools/files/regular_file.h"

#include <filesystem>
#include <system_error>

#include "media_tools/text/utf8_path.h"

#ifdef _WIN32
#include <fstream>
#include <iterator>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace vidprune {
namespace {

// What the kind of file is called, for the refusal.
std::string kind_name(std::filesystem::file_type type) {
  switch (type) {
    case std::filesystem::file_type::directory: return "文件夹";
    case std::filesystem::file_type::fifo: return "命名管道";
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::character: return "设备";
    case std::filesystem::file_type::socket: return "套接字";
    default: return "特殊文件";
  }
}

[[noreturn]] void refuse(const std::string& path, std::filesystem::file_type type) {
  throw NotAFile("“" + path + "”是" + kind_name(type) + "，不是普通文件，无法读取。");
}

[[noreturn]] void unreadable(const std::string& path, int code) {
  throw std::runtime_error("无法读取文件“" + path + "”：" + std::generic_category().message(code));
}

[[noreturn]] void too_large(const std::string& path) {
  throw std::runtime_error("文件“" + path + "”太大，不是本程序保存的文件。");
}

}  // namespace

void require_plain_file_if_there(const std::string& path) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(native_path(path), ec);
  // A missing file, or one whose status cannot be had, passes, which leaves it to the caller's own
  // open to report the reason. Links are followed, so a link to an ordinary file passes too.
  if (ec || status.type() == std::filesystem::file_type::not_found || status.type() == std::filesystem::file_type::regular)
    return;
  refuse(path, status.type());
}

std::string read_plain_file(const std::string& path, std::size_t max_bytes) {
#ifdef _WIN32
  require_plain_file_if_there(path);
  std::ifstream in(native_path(path), std::ios::binary);
  if (!in) unreadable(path, errno ? errno : ENOENT);
  std::string bytes;
  char buf[65536];
  // The last read comes up short and fails, yet still delivers bytes: a file of 70000 bytes
  // arrives as 65536 and then 4464, which only the gcount test keeps.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    bytes.append(buf, static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > max_bytes) too_large(path);
  }
  return bytes;
#else
  // Without waiting for a writer: a named pipe opens at once, and is refused.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) unreadable(path, errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) unreadable(path, errno);
  if (!S_ISREG(st.st_mode)) {
    // With an error code, a failing status does not throw; its type then falls to the default name
    // in kind_name.
    std::error_code ec;
    refuse(path, std::filesystem::status(native_path(path), ec).type());
  }
  std::string bytes;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) unreadable(path, errno);
    if (n == 0) return bytes;
    bytes.append(buf, static_cast<std::size_t>(n));
    // Checked after each piece, so a file that grows while being read is stopped as well, at most
    // one buffer past the limit. Exactly max_bytes is accepted.
    if (bytes.size() > max_bytes) too_large(path);
  }
#endif
}

}  // namespace vidprune
