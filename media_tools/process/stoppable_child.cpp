/*
 * Turns a token's end request into a kill or graceful stop of the child.
 */
#include "media_tools/process/process.h"

namespace vidprune {

StoppableChild::StoppableChild(const CancelToken* token, std::shared_ptr<Process> child) {
  if (!token) return;
  subscription_ = token->on_cancel([this, child = std::move(child)](EndRequest request) {
    // Set before signalling, so run_cmd finds it true once the child has ended.
    stopped_ = true;
    if (request == EndRequest::Kill)
      child->kill();
    else
      child->stop(END_GRACE);
  });
}

}  // namespace vidprune
