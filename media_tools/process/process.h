#pragma once
// Starting console tools as child processes: no shell, no console window on
// Windows, and no handle of ours leaked into the child.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vidprune {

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

// A running child. Safe to share between threads: terminate() may be called
// from any thread while another thread reads or waits, any number of times,
// also after the child has ended; it never signals a reaped process id. Each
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

class ProcessRegistry;

// What lets a stop reach a child run to its end: the flag a stop raises and
// the registry whose processes a stop terminates. Either may be absent.
struct StopReach {
  const std::atomic<bool>* stop = nullptr;
  ProcessRegistry* registry = nullptr;
};

struct CmdResult {
  int exit_code = 0;
  std::string out;  // bytes
  std::string err;  // bytes
};

// Runs the command to its end in byte mode, reading both streams at the same
// time so that neither pipe can fill up and block the child. The child is in
// the reach's registry while it runs, and is terminated at once when the
// stop flag is already raised; a terminated run returns its exit status like
// any other.
CmdResult run_cmd(const std::vector<std::string>& cmd, const StopReach& reach = {});

}  // namespace vidprune
