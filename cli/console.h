#pragma once
// The terminal side of vidprune-cli that differs between platforms.
#include <functional>
#include <string>
#include <vector>

#include "media_tools/process/cancel_token.h"

namespace vidprune {

// From now on, Ctrl-C (SIGINT) and SIGTERM, or Ctrl-C, Ctrl-Break and a
// closed console on Windows, cancel the token, which stops every running
// process (each is killed when it has not ended after a grace period). A
// second one, for a tool that does not end when asked to, kills every
// running process, calls before_exit (on a thread of its own) and ends the
// program with status 130. Call once, before any other thread starts; the
// token and what before_exit uses must outlive every signal, also during
// the process's exit.
void stop_on_interrupt(CancelToken& stop, std::function<void()> before_exit);

// The command-line arguments as UTF-8 text (on Windows read from the wide
// command line, whatever the console's code page). On Windows, from now on
// the UTF-8 text written to std::cout and std::cerr reaches a console as
// UTF-16 (WriteConsoleW), which every console shows rightly whatever its code
// page; redirected to a file or a pipe it stays UTF-8.
std::vector<std::string> utf8_arguments(int argc, char** argv);

// Whether standard error is a terminal that takes escape sequences (on
// Windows, the console's virtual-terminal processing is switched on first).
bool stderr_takes_escapes();

// The width of the terminal on standard error in columns; 80 when unknown.
int terminal_columns();

}  // namespace vidprune
