#pragma once
// The stop of the batch run. App and its worker thread share it, so that a
// worker still running after App is destroyed (the main window was closed)
// never reaches freed memory.
#include "media_tools/process/cancel_token.h"

namespace vidprune {

struct RunControls {
  CancelToken stop_requested;
};

}  // namespace vidprune
