/*
 * Counts the CPUs in the affinity mask sched_getaffinity reports, or the hardware count when that
 * call fails; at least 1.
 */
#include "media_tools/process/processors.h"

#include <sched.h>

#include <thread>

namespace vidprune {

int allowed_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set) > 0 ? CPU_COUNT(&set) : 1;
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

}  // namespace vidprune
