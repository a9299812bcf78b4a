// vidprune-cli's Chinese in a Windows console, and in a file or pipe: the
// console shows the characters themselves (not their UTF-8 bytes read in the
// console's code page), redirected output stays UTF-8. Built only for Windows.
#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

#include "media_tools/process/process.h"
#include "media_tools/text/windows_text.h"

namespace vidprune {
namespace {

// A line of --help, and the start of the usage error's message.
const std::string HELP_TEXT = "显示本帮助并退出";
const std::string ERROR_TEXT = "请先添加“删单帧”或“删时间段”规则。";

// A console of our own, with the old code page a Chinese Windows has (936),
// for the programs we start; our own standard handles stay as they were.
class OwnConsole {
 public:
  OwnConsole() {
    for (std::size_t i = 0; i < 3; ++i) saved_[i] = GetStdHandle(STREAMS[i]);
    FreeConsole();
    ok_ = AllocConsole() != 0;
    for (std::size_t i = 0; i < 3; ++i) SetStdHandle(STREAMS[i], saved_[i]);
    if (!ok_) return;
    SetConsoleOutputCP(936);
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    screen_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                          OPEN_EXISTING, 0, nullptr);
  }
  // The console stays until the test program ends: FreeConsole() does not
  // return under Wine 8.
  ~OwnConsole() {
    if (screen_ != INVALID_HANDLE_VALUE) CloseHandle(screen_);
  }
  bool ok() const { return ok_ && screen_ != INVALID_HANDLE_VALUE; }
  HANDLE screen() const { return screen_; }

  // Every character on the console's screen buffer, its rows joined.
  std::wstring text() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(screen_, &info);
    std::wstring all(static_cast<std::size_t>(info.dwSize.X) * info.dwSize.Y, L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(screen_, all.data(), static_cast<DWORD>(all.size()), {0, 0}, &read);
    all.resize(read);
    return all;
  }

 private:
  static constexpr DWORD STREAMS[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  HANDLE saved_[3] = {};
  bool ok_ = false;
  HANDLE screen_ = INVALID_HANDLE_VALUE;
};

// vidprune-cli with its standard output and error on the console; its exit status.
DWORD run_on_console(const OwnConsole& console, const std::wstring& args) {
  std::wstring line = L"\"" + utf8_to_wide(VIDPRUNE_CLI) + L"\" " + args;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = console.screen();
  startup.hStdError = console.screen();
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &pi)) {
    ADD_FAILURE() << "cannot start vidprune-cli: " << windows_error_text(GetLastError());
    return 1000;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(pi.hProcess, &status);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return status;
}

TEST(ConsoleText, ChineseReachesAConsoleAsCharacters) {
  const OwnConsole console;
  ASSERT_TRUE(console.ok()) << windows_error_text(GetLastError());
  EXPECT_EQ(run_on_console(console, L"--help"), 0u);  // standard output
  EXPECT_EQ(run_on_console(console, L"clip.mp4"), 2u);  // standard error
  const std::wstring shown = console.text();
  EXPECT_NE(shown.find(utf8_to_wide(HELP_TEXT)), std::wstring::npos) << wide_to_utf8(shown);
  EXPECT_NE(shown.find(utf8_to_wide(ERROR_TEXT)), std::wstring::npos) << wide_to_utf8(shown);
}

TEST(ConsoleText, RedirectedOutputStaysUtf8) {
  const CmdResult help = run_cmd({VIDPRUNE_CLI, "--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find(HELP_TEXT), std::string::npos) << help.out;
  const CmdResult refused = run_cmd({VIDPRUNE_CLI, "clip.mp4"});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_NE(refused.err.find(ERROR_TEXT), std::string::npos) << refused.err;
}

}  // namespace
}  // namespace vidprune
