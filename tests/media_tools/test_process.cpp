// The launcher against the fake tool: streams, exit status, argument passing,
// text lines as they arrive, and terminate() from other threads.
#include <gtest/gtest.h>

#include <cerrno>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "media_tools/process/platform.h"
#include "media_tools/process/process.h"
#include "tests/tools/fake_tools.h"

namespace vidprune {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The exit status of a terminated child.
constexpr int TERMINATED = WIN ? 1 : -SIGTERM;

// The hang guard of a test that waits for a child's end: never reached when
// the code under test works.
constexpr auto HANG_GUARD = 60s;

class ProcessTest : public ::testing::Test {
 protected:
  testing::FakeTools tools;
};

std::vector<std::string> all_lines(Process& p, StdStream which) {
  std::vector<std::string> lines;
  while (auto line = p.read_line(which)) lines.push_back(*line);
  return lines;
}

struct RunCase {
  const char* name;
  const char* script;
  std::string out;
  std::string err;
  int exit_code;
};

TEST_F(ProcessTest, RunCmdReturnsStatusAndBothStreamsAsBytes) {
  const RunCase cases[] = {
      {"both streams", "out hello\\n\nerr oops\nexit 3\n", "hello\n", "oops", 3},
      {"nothing written", "exit 0\n", "", "", 0},
      {"raw bytes kept", "out a\\r\\n\\x00\\xff\\r\n", std::string("a\r\n\0\xff\r", 6), "", 0},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    tools.install("ffmpeg", c.script);
    const CmdResult r = run_cmd({"ffmpeg", "-version"});
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(ProcessTest, MissingProgramFailsWithTheSystemsTextAndLeavesNoChild) {
  try {
    run_cmd({"vidprune-no-such-tool", "-version"});
    FAIL() << "no SpawnError";
  } catch (const SpawnError& e) {
#ifdef _WIN32
    // The system's text in the user's language, then the tool's name.
    const std::string message = e.what();
    const std::string tail = ": vidprune-no-such-tool";
    EXPECT_GT(message.size(), tail.size());
    EXPECT_EQ(message.substr(message.size() - tail.size()), tail);
#else
    EXPECT_NE(std::string(e.what()).find(std::strerror(ENOENT)), std::string::npos) << e.what();
#endif
  }
  EXPECT_THROW(_popen_hidden({"vidprune-no-such-tool"}), SpawnError);
#ifndef _WIN32
  // Every earlier test of this program has reaped its children, so no child
  // (not even a zombie) may exist now.
  int status = 0;
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
#endif
}

#ifndef _WIN32
TEST_F(ProcessTest, DroppingAnUnwaitedChildLeavesNoZombie) {
  tools.install("ffmpeg", "when long sleep 600000\n");
  // Dropping does not wait: the long child outlives the hang guard.
  auto drop = std::async(std::launch::async, [] {
    _popen_hidden({"ffmpeg"});          // ends at once
    _popen_hidden({"ffmpeg", "long"});  // still running when dropped
  });
  ASSERT_EQ(drop.wait_for(HANG_GUARD), std::future_status::ready);
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(entry.path() / "exe", ec) == tools.dir() / "ffmpeg")
      ::kill(std::stoi(entry.path().filename()), SIGKILL);
  }
  // Both get reaped once they end: soon no child of ours exists at all, not
  // even a zombie. (WNOWAIT: looking must not reap them for the launcher.)
  const auto deadline = Clock::now() + HANG_GUARD;
  bool any_child = true;
  while (any_child && Clock::now() < deadline) {
    siginfo_t info{};
    any_child = ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
    if (any_child) std::this_thread::sleep_for(20ms);
  }
  EXPECT_FALSE(any_child);
  EXPECT_EQ(errno, ECHILD);
}
#endif

#ifndef _WIN32
TEST_F(ProcessTest, ChildGetsOnlyTheThreeStandardStreams) {
  tools.install("ffmpeg", "fds " + tools.file("fds.json") + "\n");
  // Opened the way careless code does: inheritable.
  const int file = ::open(tools.file("fds.json.lock").c_str(), O_WRONLY | O_CREAT, 0600);
  int pipe_ends[2];
  ASSERT_GE(file, 3);
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const struct {
    const char* name;
    std::function<int()> start;
  } cases[] = {
      {"run_cmd", [] { return run_cmd({"ffmpeg"}).exit_code; }},
      {"piped", [] { return _popen_hidden({"ffmpeg"})->wait(); }},
      {"null streams",
       [] { return _popen_hidden({"ffmpeg"}, {.out = StreamChoice::Null, .err = StreamChoice::Null})->wait(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.start(), 0);
  }
  ::close(file);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
  std::ifstream listed(tools.dir() / "fds.json");
  int children = 0;
  for (std::string line; std::getline(listed, line); ++children)
    EXPECT_EQ(nlohmann::json::parse(line).get<std::vector<int>>(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(children, static_cast<int>(std::size(cases)));
}
#endif


TEST_F(ProcessTest, AStopEndsRunCmdAsStoppedAlsoWhenTheChildIgnoresIt) {
  const struct {
    const char* name;
    const char* script;
  } cases[] = {
      {"a child that ends when asked", "touch $DIR/started\nsleep 60000\n"},
      // Silent and deaf to the end request: only the kill after the grace
      // period ends it.
      {"a child that ignores the end request", "ignore-term\ntouch $DIR/started\nsleep 60000\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(tools.file("started"));
    tools.install("ffprobe", c.script);
    CancelToken token;
    auto run = std::async(std::launch::async, [&] { return run_cmd({"ffprobe"}, &token).exit_code; });
    EXPECT_TRUE(tools.made("started"));
    token.cancel();
    ASSERT_EQ(run.wait_for(HANG_GUARD), std::future_status::ready);
    EXPECT_EQ(run.get(), STOPPED_EXIT);
    EXPECT_EQ(token.subscribed(), 0u);
  }
}

TEST_F(ProcessTest, AStopRaisedBeforeTheStartEndsRunCmdAtOnce) {
  tools.install("ffprobe", "sleep 60000\n");
  CancelToken token;
  token.cancel();
  auto run = std::async(std::launch::async, [&] { return run_cmd({"ffprobe"}, &token).exit_code; });
  ASSERT_EQ(run.wait_for(HANG_GUARD), std::future_status::ready);
  EXPECT_EQ(run.get(), STOPPED_EXIT);
}

#ifndef _WIN32
TEST_F(ProcessTest, StopAsksThenKillsAfterTheGracePeriod) {
  const struct {
    const char* name;
    const char* script;
    std::chrono::milliseconds grace;
    int status;
  } cases[] = {
      {"ends when asked", "err started\\n\nsleep 60000\n", HANG_GUARD, -SIGTERM},
      {"ignores the request and goes silent", "ignore-term\nerr started\\n\nsleep 60000\n", 100ms, -SIGKILL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tools.install("ffmpeg", c.script);
    const auto p = _popen_hidden({"ffmpeg"}, {.out = StreamChoice::Null});
    ASSERT_EQ(p->read_line(StdStream::Err), "started\n");
    p->stop(c.grace);  // nobody reads: the kill is armed by the stop alone
    p->stop(c.grace);
    auto ended = std::async(std::launch::async, [&] { return p->wait(); });
    ASSERT_EQ(ended.wait_for(HANG_GUARD), std::future_status::ready);
    EXPECT_EQ(ended.get(), c.status);
    p->stop(c.grace);  // after the end: harmless
  }
}
#endif

TEST_F(ProcessTest, RunCmdDrainsBothStreamsAtOnce) {
  // stderr first, then stdout, then stderr again: reading either stream alone
  // to its end first would leave the child blocked on the other, full pipe.
  tools.install("ffmpeg",
                "repeat err 500000 0123456789\n"
                "repeat out 1000000 abcdefghij\n"
                "repeat err 500000 0123456789\n");
  const CmdResult r = run_cmd({"ffmpeg"});
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.out.size(), 10'000'000u);
  ASSERT_EQ(r.err.size(), 10'000'000u);
  EXPECT_EQ(r.out.substr(r.out.size() - 10), "abcdefghij");
  EXPECT_EQ(r.err.substr(0, 10), "0123456789");
}

TEST_F(ProcessTest, ArgumentsArriveUnchanged) {
  tools.install("ffprobe", "args " + tools.file("args.json") + "\n");
  const std::vector<std::string> args = {
      "-i", "/视频 目录/剪辑 1.mp4", "", "say \"hi\"", "tab\there", "back\\slash\\", "a\\\"b"};
  std::vector<std::string> cmd = {"ffprobe"};
  cmd.insert(cmd.end(), args.begin(), args.end());
  EXPECT_EQ(run_cmd(cmd).exit_code, 0);
  EXPECT_EQ(tools.recorded_args("args.json"), std::vector<std::vector<std::string>>{args});
}

struct LinesCase {
  const char* name;
  const char* script;
  std::vector<std::string> lines;
};

TEST_F(ProcessTest, ReadLineSplitsAndDecodesText) {
  const LinesCase cases[] = {
      {"every line end", "out 1\\r2\\n3\\r\\n4\\n", {"1\n", "2\n", "3\n", "4\n"}},
      {"CRLF across two writes", "out a\\r\nsleep 100\nout \\nb\\r\n", {"a\n", "b\n"}},
      {"CR then CR", "out a\\r\nsleep 50\nout \\rb\n", {"a\n", "\n", "b"}},
      {"invalid UTF-8 dropped", "out ab\\xffc\\xe4\\n\\xc0d\\n", {"abc\n", "d\n"}},
      {"character across two writes", "out \\xe4\\xb8\nsleep 100\nout \\xad\\xe6\\x96\\x87\\n", {"中文\n"}},
      {"last line without a break", "out x\\ny", {"x\n", "y"}},
      {"nothing", "", {}},
  };
  for (const LinesCase& c : cases) {
    SCOPED_TRACE(c.name);
    tools.install("ffmpeg", c.script);
    const auto p = _popen_hidden({"ffmpeg"});
    EXPECT_EQ(all_lines(*p, StdStream::Out), c.lines);
    EXPECT_EQ(p->wait(), 0);
  }
}

TEST_F(ProcessTest, LineEndedByCrArrivesBeforeTheNextWrite) {
  // The child writes nothing more until it is ended.
  tools.install("ffmpeg", "err frame=1 time=00:00:01.00\\r\nsleep 600000\nerr done\\n\n");
  const auto p = _popen_hidden({"ffmpeg"}, {.out = StreamChoice::Null});
  auto line = std::async(std::launch::async, [&] { return p->read_line(StdStream::Err); });
  EXPECT_EQ(line.wait_for(HANG_GUARD), std::future_status::ready);
  p->terminate();
  EXPECT_EQ(line.get(), "frame=1 time=00:00:01.00\n");
  EXPECT_EQ(p->wait(), TERMINATED);
}

TEST_F(ProcessTest, PipesOfOneChildDoNotLeakIntoAnother) {
  tools.install("ffmpeg", "when long sleep 600000\nout done\n");
  // Long children are started on one thread while short ones start and end
  // on another: a pipe end inherited by a long child would hold a short
  // child's stream open until the long one ends.
  auto longs = std::async(std::launch::async, [] {
    std::vector<std::shared_ptr<Process>> ps;
    for (int i = 0; i < 8; ++i) ps.push_back(_popen_hidden({"ffmpeg", "long"}));
    return ps;
  });
  // Each short child's stream ends with the child, while the long ones go on
  // until they are ended.
  auto shorts = std::async(std::launch::async, [] {
    for (int i = 0; i < 8; ++i) {
      const auto p = _popen_hidden({"ffmpeg", "short"});
      EXPECT_EQ(p->read_all(StdStream::Out), "done");
      EXPECT_EQ(p->wait(), 0);
    }
  });
  EXPECT_EQ(shorts.wait_for(HANG_GUARD), std::future_status::ready);
  for (const auto& p : longs.get()) {
    p->terminate();
    EXPECT_EQ(p->wait(), TERMINATED);
  }
}

TEST_F(ProcessTest, TerminateEndsAReadBlockedInAnotherThread) {
  tools.install("ffmpeg", "err started\\n\nsleep 600000\n");
  const auto p = _popen_hidden({"ffmpeg"}, {.out = StreamChoice::Null});
  ASSERT_EQ(p->read_line(StdStream::Err), "started\n");
  auto reader = std::async(std::launch::async, [&] { return p->read_line(StdStream::Err); });
  p->terminate();
  ASSERT_EQ(reader.wait_for(HANG_GUARD), std::future_status::ready);
  EXPECT_EQ(reader.get(), std::nullopt);
  EXPECT_EQ(p->wait(), TERMINATED);
}

TEST_F(ProcessTest, TerminateTwiceOrAfterTheEndIsHarmless) {
  tools.install("ffmpeg", "exit 7\n");
  const auto p = _popen_hidden({"ffmpeg"});
  EXPECT_EQ(p->wait(), 7);
  p->terminate();
  p->terminate();
  EXPECT_EQ(p->wait(), 7);
}

TEST_F(ProcessTest, TerminateRacingTheNaturalEnd) {
  tools.install("ffmpeg", "exit 0\n");
  for (int i = 0; i < 40; ++i) {
    const auto p = _popen_hidden({"ffmpeg"}, {.out = StreamChoice::Null, .err = StreamChoice::Null});
    auto killer = std::async(std::launch::async, [&] {
      p->terminate();
      p->terminate();
    });
    const int status = p->wait();
    killer.get();
    p->terminate();
    EXPECT_TRUE(status == 0 || status == TERMINATED) << status;
    EXPECT_EQ(p->read_line(StdStream::Err), std::nullopt);  // a null stream just ends
  }
}

#ifndef _WIN32
// Whether the process is there and not a zombie (one whose parent is gone
// may wait unreaped under a container's first process).
bool running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// The program of the next test: starts a child that ignores the request to
// end, from a thread that ends at once, and waits for ever.
TEST(ProcessChild, DISABLED_StartsAChildAndWaits) {
  const auto child = std::async(std::launch::async, [] { return _popen_hidden({"ffmpeg"}); }).get();
  ::pause();
}

// A child ends with the program that started it, however the program ends:
// here SIGKILL, which leaves it no time to stop anything.
TEST_F(ProcessTest, AChildEndsWhenTheProgramThatStartedItIsKilled) {
  tools.install("ffmpeg", "ignore-term\npid " + tools.file("child.pid") + "\nsleep 600000\n");
  const auto program = _popen_hidden({"/proc/self/exe", "--gtest_also_run_disabled_tests",
                                      "--gtest_filter=ProcessChild.DISABLED_StartsAChildAndWaits"});
  ASSERT_TRUE(tools.made("child.pid"));
  pid_t child = 0;
  const auto deadline = Clock::now() + HANG_GUARD;
  while (child == 0 && Clock::now() < deadline) std::ifstream(tools.dir() / "child.pid") >> child;
  ASSERT_GT(child, 0);
  ASSERT_TRUE(running(child));
  program->kill();
  EXPECT_EQ(program->wait(), -SIGKILL);
  while (running(child) && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(running(child));
  if (running(child)) ::kill(child, SIGKILL);
}
#endif

}  // namespace
}  // namespace vidprune
