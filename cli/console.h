#pragma once
// The terminal side of vidprune-cli that differs between platforms.
#include "media_tools/ffmpeg_runner.h"

namespace vidprune {

// From now on, Ctrl-C (SIGINT) and SIGTERM, or Ctrl-C, Ctrl-Break and a
// closed console on Windows, raise the stop flag and terminate every
// registered process. Call once, before any other thread starts; the flag
// and the registry must live until the process ends.
void stop_on_interrupt(StopFlag& stop, ProcessRegistry& registry);

bool stderr_is_terminal();

}  // namespace vidprune
