// The launcher on POSIX systems: posix_spawnp, pipes that no other child can
// inherit, no descriptor beyond the standard three in the child, and a wait that lets terminate() run safely from other threads.
#include "media_tools/process/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "media_tools/process/output_stream.h"

extern char** environ;

namespace vidprune {
namespace {

constexpr std::size_t CHUNK = 64 * 1024;

[[noreturn]] void throw_os_error(int code, const char* what) {
  throw std::system_error(code, std::generic_category(), what);
}

std::string os_text(int code) { return std::generic_category().message(code); }

// Owns one file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Fd() { close(); }
  int get() const { return fd_; }
  void close() {
    // Never retried on EINTR: Linux has released the descriptor already.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Bytes read into buf; 0 at the end of the stream.
std::size_t read_chunk(int fd, char* buf, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, buf, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) throw_os_error(errno, "read");
  }
}

int exit_status(int wait_status) {
  if (WIFSIGNALED(wait_status)) return -WTERMSIG(wait_status);
  return WEXITSTATUS(wait_status);
}

// One output stream of the child as the program reads it.
struct Reader {
  Fd fd;
  LineSplitter lines;
};

class PosixProcess final : public Process, public std::enable_shared_from_this<PosixProcess> {
 public:
  PosixProcess(pid_t pid, Fd out, Fd err) : pid_(pid) {
    out_.fd = std::move(out);
    err_.fd = std::move(err);
  }

  ~PosixProcess() override {
    if (reaped_) return;
    int status = 0;
    pid_t r;
    while ((r = ::waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (r != 0) return;  // reaped now (or not ours any more)
    // Still running: a thread of its own waits for it, so neither the caller
    // blocks nor a zombie stays behind. Without a thread the zombie remains
    // until the program ends, which is harmless.
    try {
      std::thread([pid = pid_] {
        int st = 0;
        while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
      }).detach();
    } catch (const std::system_error&) {
    }
  }

  std::optional<std::string> read_line(StdStream which) override {
    Reader& r = reader(which);
    if (r.fd.get() < 0) return std::nullopt;
    return r.lines.read_line([fd = r.fd.get()](char* buf, std::size_t size) { return read_chunk(fd, buf, size); });
  }

  std::string read_all(StdStream which) override {
    Reader& r = reader(which);
    if (r.fd.get() < 0) return {};
    return read_to_end([fd = r.fd.get()](char* buf, std::size_t size) { return read_chunk(fd, buf, size); });
  }

  std::string read_bytes(StdStream which, std::size_t n) override {
    Reader& r = reader(which);
    if (r.fd.get() < 0) return {};
    return read_up_to([fd = r.fd.get()](char* buf, std::size_t size) { return read_chunk(fd, buf, size); }, n);
  }

  // Both streams to their end at the same time, so the child never blocks on
  // a full pipe while we wait on the other one.
  void read_both(std::string& out, std::string& err) {
    pollfd fds[2] = {{out_.fd.get(), POLLIN, 0}, {err_.fd.get(), POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    Reader* readers[2] = {&out_, &err_};
    int open = (fds[0].fd >= 0) + (fds[1].fd >= 0);
    char buf[CHUNK];
    while (open > 0) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        throw_os_error(errno, "poll");
      }
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        const std::size_t n = read_chunk(fds[i].fd, buf, sizeof buf);
        if (n > 0) {
          sinks[i]->append(buf, n);
        } else {
          fds[i].fd = -1;  // poll skips negative descriptors
          readers[i]->fd.close();
          --open;
        }
      }
    }
  }

  int wait() override {
    {
      std::lock_guard lock(mutex_);
      if (reaped_) return status_;
    }
    // Wait without reaping, outside the lock, so terminate() never waits for
    // us; the process id stays ours until waitpid below.
    siginfo_t info{};
    while (::waitid(P_PID, pid_, &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    std::lock_guard lock(mutex_);
    if (!reaped_) {
      int status = 0;
      pid_t r;
      while ((r = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
      }
      reaped_ = true;
      ended_.notify_all();
      // ECHILD: someone else reaped it (SIGCHLD set to be ignored).
      if (r < 0) throw_os_error(errno, "waitpid");
      status_ = exit_status(status);
    }
    return status_;
  }

  void terminate() noexcept override { send(SIGTERM); }

  void kill() noexcept override { send(SIGKILL); }

  void stop(std::chrono::milliseconds grace) noexcept override {
    std::lock_guard lock(mutex_);
    if (reaped_) return;
    ::kill(pid_, SIGTERM);
    if (kill_armed_) return;
    kill_armed_ = true;
    try {
      // Holds the process, so its id stays ours until the kill is decided.
      std::thread([self = shared_from_this(), grace] { self->kill_unless_ended(grace); }).detach();
    } catch (...) {
      ::kill(pid_, SIGKILL);  // no thread to wait with: a stop must not hang
    }
  }

 private:
  Reader& reader(StdStream which) { return which == StdStream::Out ? out_ : err_; }

  void kill_unless_ended(std::chrono::milliseconds grace) {
    std::unique_lock lock(mutex_);
    if (!ended_.wait_for(lock, grace, [this] { return reaped_; })) ::kill(pid_, SIGKILL);
  }

  void send(int sig) noexcept {
    std::lock_guard lock(mutex_);
    if (!reaped_) ::kill(pid_, sig);
  }

  const pid_t pid_;
  std::mutex mutex_;  // guards reaped_, status_ and kill_armed_; held while signalling
  std::condition_variable ended_;  // reaped_ became true
  bool reaped_ = false;
  bool kill_armed_ = false;
  int status_ = 0;
  Reader out_;
  Reader err_;
};

// The spawn records, destroyed however we leave.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnSetup() {
    if (int rc = posix_spawn_file_actions_init(&actions)) throw SpawnError(os_text(rc));
    if (int rc = posix_spawnattr_init(&attr)) {
      posix_spawn_file_actions_destroy(&actions);
      throw SpawnError(os_text(rc));
    }
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

void check(int rc) {
  if (rc != 0) throw SpawnError(os_text(rc));
}

std::shared_ptr<PosixProcess> spawn(const std::vector<std::string>& cmd, const SpawnOptions& options) {
  if (cmd.empty()) throw SpawnError("empty command");
  SpawnSetup setup;
  // The child starts with no blocked and no ignored signals, whatever this
  // program (or the thread starting it) has set.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  check(posix_spawnattr_setsigmask(&setup.attr, &none));
  check(posix_spawnattr_setsigdefault(&setup.attr, &all));
  check(posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
  check(posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0));

  // Our pipe ends are close-on-exec from birth, so a child started at the same
  // time by another thread cannot inherit them and keep a pipe open.
  Fd out_read, err_read, out_write, err_write;
  const auto connect = [&](StreamChoice choice, int target, Fd& ours, Fd& theirs) {
    if (choice == StreamChoice::Null) {
      check(posix_spawn_file_actions_addopen(&setup.actions, target, "/dev/null", O_WRONLY, 0));
      return;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw SpawnError(os_text(errno));
    ours = Fd(fds[0]);
    theirs = Fd(fds[1]);
    check(posix_spawn_file_actions_adddup2(&setup.actions, theirs.get(), target));
  };
  connect(options.out, STDOUT_FILENO, out_read, out_write);
  connect(options.err, STDERR_FILENO, err_read, err_write);
  // Descriptors that other code of the program opened without close-on-exec
  // (a library, a file of the caller) stay ours: the tool gets only its three
  // standard streams. Runs after the dup2 actions, so those are in place.
  check(posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1));

  std::vector<char*> argv;
  argv.reserve(cmd.size() + 1);
  for (const std::string& arg : cmd) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // glibc reports a failed exec as the return value and has reaped the child.
  if (int rc = posix_spawnp(&pid, argv[0], &setup.actions, &setup.attr, argv.data(), environ))
    throw SpawnError(os_text(rc) + ": " + cmd[0]);
  return std::make_shared<PosixProcess>(pid, std::move(out_read), std::move(err_read));
}

}  // namespace

std::string tool_program(const std::string& name) { return name; }

std::shared_ptr<Process> _popen_hidden(const std::vector<std::string>& cmd, const SpawnOptions& options) {
  return spawn(cmd, options);
}

CmdResult run_cmd(const std::vector<std::string>& cmd, const CancelToken* cancel) {
  const auto process = spawn(cmd, {});
  const StoppableChild child(cancel, process);
  CmdResult result;
  process->read_both(result.out, result.err);
  result.exit_code = process->wait();
  if (child.stopped()) result.exit_code = STOPPED_EXIT;
  return result;
}

}  // namespace vidprune
