#include "cli/console.h"

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <io.h>
#include <windows.h>  // before shellapi.h, which needs its types
#include <shellapi.h>

#include "media_tools/windows_text.h"
#else
#include <csignal>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#endif

namespace vidprune {
namespace {

StopFlag* g_stop = nullptr;
ProcessRegistry* g_registry = nullptr;

// The first interrupt asks for a stop; a second one while the stop is under
// way ends the program.
void request_stop() {
  if (g_stop->exchange(true)) std::_Exit(130);
  for (const auto& p : g_registry->snapshot()) p->terminate();
}

}  // namespace

#ifdef _WIN32

// Windows runs the handler on a thread of its own, where taking the
// registry's lock is safe.
BOOL WINAPI on_console_event(DWORD) {
  request_stop();
  return TRUE;
}

void stop_on_interrupt(StopFlag& stop, ProcessRegistry& registry) {
  g_stop = &stop;
  g_registry = &registry;
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

bool stderr_is_terminal() { return _isatty(_fileno(stderr)) != 0; }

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

void stop_on_interrupt(StopFlag& stop, ProcessRegistry& registry) {
  g_stop = &stop;
  g_registry = &registry;
  // A signal handler may not take the registry's lock, so the signals are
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

bool stderr_is_terminal() { return isatty(STDERR_FILENO) != 0; }

std::vector<std::string> utf8_arguments(int argc, char** argv) { return {argv, argv + argc}; }

#endif

}  // namespace vidprune
