/*
 * Asks Windows to treat the process as system-DPI aware, using the shcore call where it can be
 * found and the user32 call otherwise; on other systems the function is empty.
 */
#include "desktop_app/dpi_awareness.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vidprune {

#ifdef _WIN32

void declare_dpi_awareness() {
  // Loaded at run time: shcore exists only from Windows 8.1 on.
  if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
    using SetAwareness = HRESULT(WINAPI*)(int);
    if (auto set = reinterpret_cast<SetAwareness>(GetProcAddress(shcore, "SetProcessDpiAwareness"))) {
      set(1);  // PROCESS_SYSTEM_DPI_AWARE
      // Returns whatever set(1) reported, so user32 is tried only when the shcore function is
      // absent.
      return;
    }
  }
  if (HMODULE user32 = GetModuleHandleW(L"user32.dll")) {
    using SetAware = BOOL(WINAPI*)();
    if (auto set = reinterpret_cast<SetAware>(GetProcAddress(user32, "SetProcessDPIAware"))) set();
  }
}

#else

void declare_dpi_awareness() {}

#endif

}  // namespace vidprune
