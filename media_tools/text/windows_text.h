#pragma once
// UTF-8 text to and from the UTF-16 that Windows calls take. Built only for
// Windows.
#include <string>
#include <string_view>

namespace vidprune {

// Invalid UTF-8 becomes U+FFFD.
std::wstring utf8_to_wide(std::string_view utf8);

// Unpaired surrogates become U+FFFD.
std::string wide_to_utf8(std::wstring_view wide);

// The system's text for an error code (GetLastError()), in the user's language.
std::string windows_error_text(unsigned long code);

}  // namespace vidprune
