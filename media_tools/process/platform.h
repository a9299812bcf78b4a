#pragma once
// Facts about the platform the program was built for.
#include <cstdint>

namespace vidprune {

#ifdef _WIN32
inline constexpr bool WIN = true;
#else
inline constexpr bool WIN = false;
#endif

// Process-creation flag that keeps a console tool from opening a window.
// <windows.h> defines the same name as a macro of the same value; where it is
// included, its macro stands in for this constant.
#ifndef CREATE_NO_WINDOW
inline constexpr std::uint32_t CREATE_NO_WINDOW = WIN ? 0x08000000u : 0u;
#endif

// Characters that separate path components; the first one is preferred.
inline constexpr const char* PATH_SEPARATORS = WIN ? "\\/" : "/";

}  // namespace vidprune
