// The launcher's Windows half: command lines as the system splits them, the
// hidden start-up record, and handles that no child inherits by accident.
#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <string>
#include <vector>

#include "media_tools/process/process.h"
#include "media_tools/process/windows_command_line.h"
#include "media_tools/text/windows_text.h"
#include "tests/tools/fake_tools.h"

namespace vidprune {
namespace {

using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

// The arguments as the system splits the command line (what the child's C
// runtime and CommandLineToArgvW see), without the program name.
Strings split_by_the_system(const std::string& command_line) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(utf8_to_wide(command_line).c_str(), &argc);
  Strings args;
  for (int i = 1; i < argc; ++i) args.push_back(wide_to_utf8(argv[i]));
  LocalFree(argv);
  return args;
}

// Random arguments built from the characters that quoting has to get right.
std::vector<Strings> random_argument_lists(int count, unsigned seed) {
  const Strings pieces = {" ", "\t", "\"", "\\", "\\\\", "a", "中", "文件", "-i", ".mp4"};
  std::mt19937 random(seed);
  std::vector<Strings> lists;
  for (int n = 0; n < count; ++n) {
    Strings args(1 + random() % 4);
    for (std::string& arg : args)
      for (unsigned k = random() % 7; k > 0; --k) arg += pieces[random() % pieces.size()];
    lists.push_back(args);
  }
  return lists;
}

TEST(WindowsCommandLineRoundTrip, TheSystemSplitsEveryJoinedListBackUnchanged) {
  for (const Strings& args : random_argument_lists(400, 20240601)) {
    Strings cmd = {"ffmpeg"};
    cmd.insert(cmd.end(), args.begin(), args.end());
    const std::string line = join_windows_command_line(cmd);
    EXPECT_EQ(split_by_the_system(line), args) << line;
  }
}

class WindowsLauncherTest : public ::testing::Test {
 protected:
  testing::FakeTools tools;
};

TEST_F(WindowsLauncherTest, RandomArgumentsReachTheChildUnchanged) {
  tools.install("ffprobe", "args " + tools.file("args.json") + "\n");
  const std::vector<Strings> lists = random_argument_lists(25, 7);
  for (const Strings& args : lists) {
    Strings cmd = {"ffprobe"};
    cmd.insert(cmd.end(), args.begin(), args.end());
    ASSERT_EQ(run_cmd(cmd).exit_code, 0);
  }
  EXPECT_EQ(tools.recorded_args("args.json"), lists);
}

TEST_F(WindowsLauncherTest, TheChildIsStartedHiddenWithoutAConsoleWindow) {
  tools.install("ffmpeg", "startup " + tools.file("startup.json") + "\n");
  ASSERT_EQ(run_cmd({"ffmpeg"}).exit_code, 0);
  std::ifstream in(tools.dir() / "startup.json");
  const nlohmann::json record = nlohmann::json::parse(in);
  EXPECT_EQ(record["use_show_window"], true);
  EXPECT_EQ(record["show_window"], SW_HIDE);
  EXPECT_EQ(record["console_window"], false);
}

// An inheritable pipe stands for one that another thread is just handing to
// its own child: a launch at that moment must not pass it on, or the pipe
// stays open for as long as our child runs.
TEST_F(WindowsLauncherTest, AnInheritableHandleOfOursDoesNotReachTheChild) {
  tools.install("ffmpeg", "sleep 120000\n");
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, &inherit, 0));
  const auto child = _popen_hidden({"ffmpeg"});
  CloseHandle(write_end);
  // With the write end closed here and nowhere else, the read ends at once;
  // held by the child, it would end only with the child, long after the
  // guard (which only keeps a loaded machine from failing the test).
  auto read = std::async(std::launch::async, [&] {
    char byte;
    DWORD n = 0;
    return ReadFile(read_end, &byte, 1, &n, nullptr) ? ERROR_SUCCESS : GetLastError();
  });
  const bool ended = read.wait_for(60s) == std::future_status::ready;
  child->terminate();
  EXPECT_TRUE(ended) << "the child holds our pipe open";
  EXPECT_EQ(read.get(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
  EXPECT_EQ(child->wait(), 1);
  CloseHandle(read_end);
}

// CreateProcessW given a bare name would start an ffprobe.exe lying in the
// current folder before the one on the search path.
TEST_F(WindowsLauncherTest, AToolInTheCurrentFolderIsNeverStarted) {
  namespace fs = std::filesystem;
  const fs::path here = tools.dir() / "current folder";
  fs::create_directories(here);
  fs::copy_file(VIDPRUNE_FAKE_TOOL, here / "ffprobe.exe");
  std::ofstream(here / "ffprobe.exe.script") << "touch " << tools.file("planted ran") << "\nexit 7\n";
  const fs::path before = fs::current_path();
  fs::current_path(here);
  tools.only_on_path();

  EXPECT_THROW(run_cmd({"ffprobe", "-version"}), SpawnError);  // none on the search path
  EXPECT_THROW(tool_program("ffprobe"), SpawnError);
  tools.install("ffprobe", "exit 3\n");
  EXPECT_EQ(run_cmd({"ffprobe", "-version"}).exit_code, 3);
  EXPECT_EQ(tool_program("ffprobe"), tools.file("ffprobe.exe"));
  fs::current_path(before);
  EXPECT_FALSE(fs::exists(tools.file("planted ran")));
}

}  // namespace
}  // namespace vidprune
