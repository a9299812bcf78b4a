#include "cli/console.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <utility>

#ifdef _WIN32
#include <io.h>
#include <windows.h>  // before shellapi.h, which needs its types
#include <shellapi.h>

#include "media_tools/text/windows_text.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif
#else
#include <csignal>
#include <pthread.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#endif

namespace vidprune {
namespace {

constexpr int DEFAULT_COLUMNS = 80;

CancelToken* g_stop = nullptr;
std::function<void()>* g_before_exit = nullptr;

// The first interrupt asks for a stop; a second one while the stop is under
// way ends every child and the program.
void request_stop() {
  if (!g_stop->cancelled()) {
    g_stop->cancel();
    return;
  }
  g_stop->kill();
  if (*g_before_exit) (*g_before_exit)();
  std::_Exit(130);
}

void keep(CancelToken& stop, std::function<void()> before_exit) {
  g_stop = &stop;
  // Never destroyed: a signal may still arrive while the process exits.
  g_before_exit = new std::function<void()>(std::move(before_exit));
}

}  // namespace

#ifdef _WIN32

// Windows runs the handler on a thread of its own, where taking the
// token's lock is safe.
BOOL WINAPI on_console_event(DWORD) {
  request_stop();
  return TRUE;
}

void stop_on_interrupt(CancelToken& stop, std::function<void()> before_exit) {
  keep(stop, std::move(before_exit));
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

bool stderr_takes_escapes() {
  const HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (_isatty(_fileno(stderr)) == 0 || !GetConsoleMode(console, &mode)) return false;
  // Consoles before Windows 10 refuse the mode; they would show the raw bytes.
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

int terminal_columns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return DEFAULT_COLUMNS;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? columns : DEFAULT_COLUMNS;
}

// UTF-8 bytes of one stream that, when its handle is a console, go out as
// UTF-16 text; a character split between two writes waits for its rest.
class ConsoleBuffer final : public std::streambuf {
 public:
  explicit ConsoleBuffer(DWORD which) : handle_(GetStdHandle(which)) {}

  // Whether the handle is a console (not a file, a pipe or nothing).
  bool is_console() const {
    DWORD mode = 0;
    return handle_ && handle_ != INVALID_HANDLE_VALUE && GetConsoleMode(handle_, &mode) != 0;
  }

 protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) pending_ += traits_type::to_char_type(c);
    return write_complete() ? traits_type::not_eof(c) : traits_type::eof();
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pending_.append(s, static_cast<std::size_t>(n));
    return write_complete() ? n : 0;
  }
  int sync() override { return write_complete() ? 0 : -1; }

 private:
  // Writes every whole character pending.
  bool write_complete() {
    std::size_t end = pending_.size();
    // Back up over an unfinished last sequence (at most 3 bytes of 4).
    for (std::size_t back = 1; back <= 3 && back <= end; ++back) {
      const auto byte = static_cast<unsigned char>(pending_[end - back]);
      if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
      const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      if (length > back) end -= back;
      break;
    }
    const std::wstring wide = utf8_to_wide(std::string_view(pending_).substr(0, end));
    pending_.erase(0, end);
    for (std::size_t at = 0; at < wide.size();) {
      DWORD written = 0;
      if (!WriteConsoleW(handle_, wide.data() + at, static_cast<DWORD>(wide.size() - at), &written, nullptr) ||
          written == 0)
        return false;
      at += written;
    }
    return true;
  }

  HANDLE handle_;
  std::string pending_;
};

// Standard output and error through a ConsoleBuffer where they are consoles.
void write_consoles_as_utf16() {
  // Never destroyed: the streams are flushed once more at the exit.
  auto* out = new ConsoleBuffer(STD_OUTPUT_HANDLE);
  auto* err = new ConsoleBuffer(STD_ERROR_HANDLE);
  if (out->is_console()) std::cout.rdbuf(out);
  if (err->is_console()) std::cerr.rdbuf(err);
}

std::vector<std::string> utf8_arguments(int, char**) {
  write_consoles_as_utf16();
  int argc = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> args;
  for (int i = 0; wide && i < argc; ++i) args.push_back(wide_to_utf8(wide[i]));
  LocalFree(wide);
  return args;
}

#else

void stop_on_interrupt(CancelToken& stop, std::function<void()> before_exit) {
  keep(stop, std::move(before_exit));
  // A signal handler may not take the token's lock, so the signals are
  // blocked in every thread and taken by one thread that waits for them.
  // (Children get their signal mask reset when they are started.)
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set] {
    for (;;) {
      int sig = 0;
      if (sigwait(&set, &sig) == 0) request_stop();
    }
  }).detach();
}

bool stderr_takes_escapes() { return isatty(STDERR_FILENO) != 0; }

int terminal_columns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return DEFAULT_COLUMNS;
  return size.ws_col;
}

std::vector<std::string> utf8_arguments(int argc, char** argv) { return {argv, argv + argc}; }

#endif

}  // namespace vidprune
