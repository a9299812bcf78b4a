// Unicode lower case from the platform's tables: the system's own on Windows
// (Debian offers no Windows build of utf8proc), utf8proc elsewhere. Both map
// code point by code point, without regard to language.
#include "media_tools/text/text.h"

#ifdef _WIN32
#include <windows.h>

#include "media_tools/text/windows_text.h"
#else
#include <utf8proc.h>
#endif

namespace vidprune {

#ifdef _WIN32
std::string utf8_lower(std::string_view text) {
  const std::wstring wide = utf8_to_wide(utf8_drop_invalid(text));
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.data(), size, nullptr, 0, nullptr,
                              nullptr, 0);
  std::wstring lower(static_cast<std::size_t>(n), L'\0');
  LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.data(), size, lower.data(), n, nullptr, nullptr, 0);
  return wide_to_utf8(lower);
}
#else
std::string utf8_lower(std::string_view text) {
  std::u32string u = utf8_to_u32(text);
  for (char32_t& c : u) c = static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
  return u32_to_utf8(u);
}
#endif

}  // namespace vidprune
