/*
 * Hands a folder to the desktop: through the shell's "open" verb on Windows, and through a
 * detached helper program elsewhere.
 */
#include "desktop_app/platform/open_folder.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include <stdexcept>

#include "media_tools/text/windows_text.h"
#else
#include "desktop_app/platform/detached_start.h"
#endif

namespace vidprune {

#ifdef _WIN32

void open_folder(const std::string& path) {
  const std::wstring wide = utf8_to_wide(path);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_FLAG_NO_UI;  // our own box reports a failure
  info.lpVerb = L"open";
  // The structure only borrows this pointer, so wide has to stay alive until ShellExecuteExW
  // returns.
  info.lpFile = wide.c_str();
  info.nShow = SW_SHOWNORMAL;
  // GetLastError is read at once, before another system call can overwrite the reason.
  if (!ShellExecuteExW(&info)) throw std::runtime_error(windows_error_text(GetLastError()));
}

#elif defined(__APPLE__)

void open_folder(const std::string& path) { start_detached({"open", path}); }

#else

void open_folder(const std::string& path) { start_detached({"xdg-open", path}); }

#endif

}  // namespace vidprune
