// The launcher on POSIX systems: fork and exec with children that die with
// the program, pipes that no other child can inherit, no descriptor beyond
// the standard three in the child, and a wait that lets terminate() run
// safely from other threads.
#include "media_tools/process/process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <functional>
#include <future>
#include <string_view>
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

// The program that execvp would run for the name: the name itself when it
// holds a slash, else the first executable file of that name on PATH. Looked
// up before the fork, since the search allocates and the child of a
// program with threads may only make async-signal-safe calls.
std::string program_path(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  int first_error = ENOENT;
  while (true) {
    const std::size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    const std::string candidate = (dir.empty() ? std::string(".") : std::string(dir)) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) {
      struct stat st {};
      if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return candidate;
    } else if (errno == EACCES) {
      first_error = EACCES;
    }
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  throw SpawnError(os_text(first_error) + ": " + name);
}

// In the child between fork and exec: only async-signal-safe calls.
// Points `target` at `fd` (clearing close-on-exec), or at the null device.
bool connect_stream(int target, int fd, int null_flags) {
  if (fd < 0) {
    fd = ::open("/dev/null", null_flags | O_CLOEXEC);
    if (fd < 0) return false;
  }
  if (fd == target) return ::fcntl(fd, F_SETFD, 0) == 0;
  return ::dup2(fd, target) == target;
}

// Every descriptor from 3 up closes at the exec: the tool gets only its
// three standard streams, also of descriptors that other code of the program
// opened without close-on-exec.
void close_others_on_exec() {
#ifdef SYS_close_range
  if (::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) == 0) return;
#endif
  const long max = ::sysconf(_SC_OPEN_MAX);
  for (int fd = 3; fd < (max > 0 ? max : 1024); ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

[[noreturn]] void exec_child(const char* program, char* const* argv, pid_t parent, int out_fd, int err_fd,
                             int report_fd) {
  // The child dies with us, however we end: the kernel kills it when the
  // thread that started it is gone. Had we died before this took hold, the
  // child has a new parent already and ends itself.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
  // No ignored or handled signal of ours goes on into the tool.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
  int error = 0;
  if (!connect_stream(STDIN_FILENO, -1, O_RDONLY) || !connect_stream(STDOUT_FILENO, out_fd, O_WRONLY) ||
      !connect_stream(STDERR_FILENO, err_fd, O_WRONLY)) {
    error = errno;
  } else {
    close_others_on_exec();
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(program, argv, environ);
    error = errno;
  }
  [[maybe_unused]] const ssize_t n = ::write(report_fd, &error, sizeof error);
  ::_exit(127);
}

// The kernel's death signal follows the thread that forked, not the
// program: every child is forked on this one thread, which lives as long as
// the program (never joined or destroyed), so that a child outlives neither
// the program nor lives shorter than it because the thread that asked for it
// ended.
class LauncherThread {
 public:
  static LauncherThread& get() {
    static LauncherThread* const launcher = new LauncherThread;
    return *launcher;
  }

  pid_t run(std::function<pid_t()> fork_child) {
    std::packaged_task<pid_t()> task(std::move(fork_child));
    std::future<pid_t> forked = task.get_future();
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
    return forked.get();
  }

 private:
  LauncherThread() { std::thread([this] { loop(); }).detach(); }

  [[noreturn]] void loop() {
    for (;;) {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return !tasks_.empty(); });
      std::packaged_task<pid_t()> task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<pid_t()>> tasks_;
};

std::shared_ptr<PosixProcess> spawn(const std::vector<std::string>& cmd, const SpawnOptions& options) {
  if (cmd.empty()) throw SpawnError("empty command");
  const std::string program = program_path(cmd[0]);

  // Our pipe ends are close-on-exec from birth, so a child started at the same
  // time by another thread cannot inherit them and keep a pipe open.
  const auto make_pipe = [](Fd& read_end, Fd& write_end) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw SpawnError(os_text(errno));
    read_end = Fd(fds[0]);
    write_end = Fd(fds[1]);
  };
  Fd out_read, err_read, out_write, err_write, report_read, report_write;
  if (options.out == StreamChoice::Pipe) make_pipe(out_read, out_write);
  if (options.err == StreamChoice::Pipe) make_pipe(err_read, err_write);
  // The child's exec failure comes back on this pipe; a successful exec
  // closes it.
  make_pipe(report_read, report_write);

  std::vector<char*> argv;
  argv.reserve(cmd.size() + 1);
  for (const std::string& arg : cmd) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  const pid_t pid = LauncherThread::get().run([&] {
    // No handler of ours may run in the child before it has set them back.
    sigset_t all, old;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &old);
    const pid_t parent = ::getpid();
    const pid_t forked = ::fork();
    if (forked == 0)
      exec_child(program.c_str(), argv.data(), parent, out_write.get(), err_write.get(), report_write.get());
    const int fork_error = errno;
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (forked < 0) throw SpawnError(os_text(fork_error));
    return forked;
  });

  report_write.close();
  out_write.close();
  err_write.close();
  int error = 0;
  ssize_t n;
  while ((n = ::read(report_read.get(), &error, sizeof error)) < 0 && errno == EINTR) {
  }
  if (n == static_cast<ssize_t>(sizeof error)) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    throw SpawnError(os_text(error) + ": " + cmd[0]);
  }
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
