// vidprune-cli ended the hard way ("taskkill /F", as Task Manager's "End
// task" does) while a tool runs: the tool ends with it. Built only for
// Windows.
#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <tlhelp32.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "media_tools/process/process.h"
#include "media_tools/text/utf8_path.h"
#include "media_tools/text/windows_text.h"
#include "tests/edit_engine/fake_probe.h"
#include "tests/edit_engine/frame_index.h"
#include "tests/tools/fake_tools.h"
#include "tests/tools/wait_until.h"

namespace vidprune {
namespace {

namespace fs = std::filesystem;

// A hang guard only: each wait below ends on its event long before.
constexpr auto GUARD = std::chrono::minutes(2);

// The running children of `parent` whose program is `name`.
std::vector<DWORD> children_named(DWORD parent, const wchar_t* name) {
  std::vector<DWORD> found;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
    if (entry.th32ParentProcessID == parent && _wcsicmp(entry.szExeFile, name) == 0)
      found.push_back(entry.th32ProcessID);
  CloseHandle(snapshot);
  return found;
}

// vidprune-cli started as a user's console starts it: no job of ours around it.
PROCESS_INFORMATION start_cli(const std::vector<std::string>& args) {
  std::vector<std::string> cmd{VIDPRUNE_CLI};
  cmd.insert(cmd.end(), args.begin(), args.end());
  std::wstring line;
  for (const std::string& a : cmd) line += L"\"" + utf8_to_wide(a) + L"\" ";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(utf8_to_wide(VIDPRUNE_CLI).c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &startup, &pi))
    ADD_FAILURE() << "cannot start vidprune-cli: " << windows_error_text(GetLastError());
  return pi;
}


// Whether `out` holds the job's part file yet (a video, as ffmpeg writes it;
// the run's lock file comes first).
bool holds_a_video(const fs::path& out) {
  std::error_code ec;
  if (!fs::exists(out, ec)) return false;
  for (const auto& entry : fs::directory_iterator(out, ec))
    if (entry.path().extension() == ".mp4") return true;
  return false;
}

TEST(HardEnd, TaskkillOfTheCliEndsTheRunningFfmpeg) {
  const struct {
    const char* name;
    bool real;  // the real ffmpeg on a long job; else a fake one that hangs
  } cases[] = {{"fake ffmpeg that hangs", false}, {"real ffmpeg writing its output", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeTools tools;
    if (!c.real) {
      tools.install("ffprobe", testing::probe_script());
      tools.install("ffmpeg", "when -version exit 0\ntouch $DIR/hanging\nsleep 600000\n");
    }
    const fs::path out = tools.dir() / "out";
    const std::string video = c.real ? testing::fixture("wide1080.mp4") : tools.file("clip.mp4");
    // The full job: one ffmpeg that writes the output (smart rendering runs
    // several side by side).
    const PROCESS_INFORMATION cli = start_cli({"--full", "--range", "1", "2", "--out", utf8_path(out), video});
    ASSERT_NE(cli.hProcess, nullptr);
    CloseHandle(cli.hThread);
    // The job's ffmpeg, not the start-up check's "ffmpeg -version".
    ASSERT_TRUE(testing::wait_until([&] {
      return (c.real ? holds_a_video(out) : tools.made("hanging")) &&
             !children_named(cli.dwProcessId, L"ffmpeg.exe").empty();
    }, GUARD));
    std::vector<HANDLE> ffmpegs;
    for (DWORD pid : children_named(cli.dwProcessId, L"ffmpeg.exe"))
      if (HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid)) ffmpegs.push_back(h);
    ASSERT_EQ(ffmpegs.size(), 1u);
    ASSERT_EQ(WaitForSingleObject(ffmpegs[0], 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "ended before the kill";

    const CmdResult kill = run_cmd({"taskkill", "/F", "/PID", std::to_string(cli.dwProcessId)});
    EXPECT_EQ(kill.exit_code, 0) << kill.out << kill.err;
    EXPECT_EQ(WaitForSingleObject(cli.hProcess, 60'000), static_cast<DWORD>(WAIT_OBJECT_0));
    const auto guard = static_cast<DWORD>(std::chrono::milliseconds(GUARD).count());
    EXPECT_EQ(WaitForSingleObject(ffmpegs[0], guard), static_cast<DWORD>(WAIT_OBJECT_0)) << "ffmpeg.exe still runs";
    for (HANDLE h : ffmpegs) CloseHandle(h);
    CloseHandle(cli.hProcess);
  }
}

}  // namespace
}  // namespace vidprune
