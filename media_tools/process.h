#pragma once
// Starting console tools as child processes: no shell, no console window on
// Windows, and no handle of ours leaked into the child.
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

struct SpawnOptions {
  StreamChoice out = StreamChoice::Pipe;
  StreamChoice err = StreamChoice::Pipe;
  StreamChoice in = StreamChoice::Null;
  bool text_mode = false;           // read_line decodes UTF-8 and splits at CR, LF, CRLF
  std::uint32_t creation_flags = 0;  // Windows process-creation flags; CREATE_NO_WINDOW is always added
};

// A running child. Safe to share between threads: terminate() may be called
// from any thread while another thread reads or waits, any number of times,
// also after the child has ended; it never signals a reaped process id.
class Process {
 public:
  virtual ~Process() = default;

  // Text mode: the next line of the stream, decoded from UTF-8 with invalid
  // sequences dropped and ended by a single "\n" (a last line without a break
  // comes as it arrived); no value at the end of the stream. A line ended by
  // CR is delivered as soon as the CR arrives.
  virtual std::optional<std::string> read_line(StdStream which) = 0;

  // Byte mode: the rest of the stream, read to its end.
  virtual std::string read_all(StdStream which) = 0;

  // Waits for the end; the exit status (a negative signal number when a
  // signal ended it, as Python reports it).
  virtual int wait() = 0;

  // Asks the process to end: the termination signal on POSIX, TerminateProcess
  // with exit status 1 on Windows. Never throws.
  virtual void terminate() noexcept = 0;
};

// Starts the command (its first text is the tool's bare name, found on the
// search path). Throws SpawnError when the process cannot be created; no
// process exists then.
std::shared_ptr<Process> _popen_hidden(const std::vector<std::string>& cmd,
                                       const SpawnOptions& options = {});

struct CmdResult {
  int exit_code = 0;
  std::string out;  // bytes
  std::string err;  // bytes
};

// Runs the command to its end in byte mode, reading both streams at the same
// time so that neither pipe can fill up and block the child.
CmdResult run_cmd(const std::vector<std::string>& cmd);

}  // namespace vidprune
