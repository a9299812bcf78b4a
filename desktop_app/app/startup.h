#pragma once
// What the program says when the FFmpeg programs cannot be run at start-up.
#include <string>
#include <string_view>

namespace vidprune {

inline constexpr const char* STARTUP_BOX_TITLE = "环境检查失败";

// The message box text: the advice, a line end and the reason.
std::string startup_box_text(std::string_view reason);

// The console line written instead when no box can be shown.
std::string startup_console_text(std::string_view reason);

// Shows the reason in the error box, or on standard output when no box can
// be shown (no display can be opened, or only an invisible one such as
// "offscreen"), and returns the exit status 1. Call it before any
// QApplication exists; argv[0] is the program's name.
int report_startup_failure(char* argv0, const std::string& reason);

}  // namespace vidprune
