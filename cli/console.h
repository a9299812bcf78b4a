#pragma once
// The terminal side of vidprune-cli that differs between platforms.
#include <string>
#include <vector>

#include "media_tools/ffmpeg_runner.h"

namespace vidprune {

// From now on, Ctrl-C (SIGINT) and SIGTERM, or Ctrl-C, Ctrl-Break and a
// closed console on Windows, raise the stop flag and terminate every
// registered process; a second one ends the program at once with status 130
// (a stop cannot end a tool that is not registered, such as a hanging
// ffprobe). Call once, before any other thread starts; the flag and the
// registry must outlive every signal, also during the process's exit.
void stop_on_interrupt(StopFlag& stop, ProcessRegistry& registry);

// The command-line arguments as UTF-8 text (on Windows read from the wide
// command line, whatever the console's code page), and the console set to
// show UTF-8 output.
std::vector<std::string> utf8_arguments(int argc, char** argv);

bool stderr_is_terminal();

}  // namespace vidprune
