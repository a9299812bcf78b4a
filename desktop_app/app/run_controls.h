#pragma once
// The stop flag and the process registry of the batch run. App and its
// worker thread share them, so that a worker still running after App is
// destroyed (the main window was closed) never reaches freed memory.
#include "media_tools/ffmpeg/ffmpeg_runner.h"
#include "media_tools/process/process_registry.h"

namespace vidprune {

struct RunControls {
  StopFlag stop_requested{false};
  ProcessRegistry active_procs;
};

}  // namespace vidprune
