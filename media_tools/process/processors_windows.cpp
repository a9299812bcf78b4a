/*
 * Counts the set bits of the process affinity mask, so 0x0F gives 4; failure or an empty mask
 * gives 1.
 */
#include "media_tools/process/processors.h"

#include <windows.h>

#include <bitset>

namespace vidprune {

int allowed_processors() {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) return 1;
  return static_cast<int>(std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
}

}  // namespace vidprune
