#include "desktop_app/platform/dpi_awareness.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vidprune {

#ifdef _WIN32

namespace {

// A function of a loaded library as the type it has; the cast through
// void(*)() tells the compiler that the change of type is meant.
template <class F>
F function_of(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace

void declare_dpi_awareness() {
  // Loaded at run time: shcore exists only from Windows 8.1 on.
  if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
    using SetAwareness = HRESULT(WINAPI*)(int);
    if (auto set = function_of<SetAwareness>(shcore, "SetProcessDpiAwareness")) {
      set(1);  // PROCESS_SYSTEM_DPI_AWARE
      return;
    }
  }
  if (HMODULE user32 = GetModuleHandleW(L"user32.dll")) {
    using SetAware = BOOL(WINAPI*)();
    if (auto set = function_of<SetAware>(user32, "SetProcessDPIAware")) set();
  }
}

#else

void declare_dpi_awareness() {}

#endif

}  // namespace vidprune
