#include "cli/console.h"

#include <cstdio>
#include <cstdlib>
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

std::vector<std::string> utf8_arguments(int, char**) {
  SetConsoleOutputCP(CP_UTF8);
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
