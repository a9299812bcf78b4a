#pragma once
// Starting console tools as child processes: no shell, no console window on
// Windows, and no handle of ours leaked into the child.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "media_tools/process/cancel_token.h"

namespace vidprune {

// How long a child asked to end has before it is killed: ffmpeg asked to end
// can hang in its own exit path (seen: a library lock held when the signal
// came) and then writes nothing more.
inline constexpr std::chrono::seconds END_GRACE{3};

// The exit status of a run that a stop ended, whatever the child's own
// status was (the runner and run_cmd both give it).
inline constexpr int STOPPED_EXIT = 255;

// The process could not be created; what() is the operating system's text.
struct SpawnError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class StreamChoice { Pipe, Null };
enum class StdStream { Out, Err };

// The child's standard input is always the null device: no tool here reads
// from the program. The mode is chosen per read: read_line reads text,
// read_all reads bytes.
struct SpawnOptions {
  StreamChoice out = StreamChoice::Pipe;
  StreamChoice err = StreamChoice::Pipe;
  std::uint32_t creation_flags = 0;  // Windows process-creation flags; CREATE_NO_WINDOW is always added
};

// A running child. Safe to share between threads: terminate(), kill() and
// stop() may be called from any thread while another thread reads or waits,
// any number of times, also after the child has ended; they never signal a
// reaped process id. Each
// stream is read by one thread at a time; a read throws std::system_error
// only on an operating-system error of the pipe.
//
// Dropping the last handle of a child that has not been waited for neither
// ends nor waits for it (ending a tool is a stop's job, and the UI thread
// must not block): the pipes are closed and the child is reaped in the
// background once it ends.
class Process {
 public:
  virtual ~Process() = default;

  // The next text line of the stream, decoded from UTF-8 with invalid
  // sequences dropped and ended by a single "\n" (a last line without a break
  // comes as it arrived); no value at the end of the stream. A line ended by
  // CR is delivered as soon as the CR arrives.
  virtual std::optional<std::string> read_line(StdStream which) = 0;

  // The rest of the stream as raw bytes, read to its end ("" for a stream
  // that is not a pipe).
  virtual std::string read_all(StdStream which) = 0;

  // The next n bytes of the stream, fewer only at its end ("" for a stream
  // that is not a pipe): one fixed-size record of a binary stream.
  virtual std::string read_bytes(StdStream which, std::size_t n) = 0;

  // Waits for the end; the exit status (a negative signal number when a
  // signal ended it). Any number of calls, from any thread.
  virtual int wait() = 0;

  // Asks the process to end: the termination signal on POSIX, TerminateProcess
  // with exit status 1 on Windows. Never throws.
  virtual void terminate() noexcept = 0;

  // Ends the process whatever it does with the termination signal: SIGKILL
  // on POSIX, TerminateProcess on Windows. Never throws.
  virtual void kill() noexcept = 0;

  // Ends the process however it behaves: asks it to end (terminate()) and
  // kills it when it has not ended `grace` after the first stop. Returns at
  // once (the UI thread stops runs); the kill is armed by the stop itself
  // and called off by the process's end (seen by wait()), so it comes even
  // when the child goes silent. Never throws.
  virtual void stop(std::chrono::milliseconds grace) noexcept = 0;
};

// The program to start for the tool's bare name ("ffplay"): the name itself
// on POSIX, where the search path is all that is searched; on Windows its
// full path, found on the search path only, never in the current folder.
// Throws SpawnError when Windows finds none.
std::string tool_program(const std::string& name);

// Starts the command (its first text is the tool's bare name, found as
// tool_program finds it). Throws SpawnError when the process cannot be
// created; no process exists then.
std::shared_ptr<Process> _popen_hidden(const std::vector<std::string>& cmd,
                                       const SpawnOptions& options = {});

// Keeps a running child subscribed to a stop for its lifetime: the stop's
// request stops the child (END_GRACE), a kill request kills it at once; a
// stop raised before the child started reaches it here. The token may be
// absent.
class StoppableChild {
 public:
  StoppableChild(const CancelToken* token, std::shared_ptr<Process> child);
  StoppableChild(const StoppableChild&) = delete;
  StoppableChild& operator=(const StoppableChild&) = delete;

  // Whether a stop reached the child, so that its end is the stop's.
  bool stopped() const noexcept { return stopped_.load(); }

 private:
  std::atomic<bool> stopped_{false};
  CancelToken::Subscription subscription_;
};

struct CmdResult {
  int exit_code = 0;
  std::string out;  // bytes
  std::string err;  // bytes
};

// Runs the command to its end in byte mode, reading both streams at the same
// time, so that neither pipe can fill up and block the child. A stop of the
// token (if given) stops the child, also one raised before the start; a run
// a stop reached returns STOPPED_EXIT.
CmdResult run_cmd(const std::vector<std::string>& cmd, const CancelToken* cancel = nullptr);

}  // namespace vidprune
