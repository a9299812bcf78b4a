// The launcher on Windows: CreateProcessW with a hidden console, the program
// found on the search path only, the command line quoted by the C runtime's
// rules, only the child's own three standard handles inherited, and every
// child in one job object of ours that ends it when we end.
#include "media_tools/process/process.h"

#include <windows.h>

#include <future>
#include <system_error>
#include <utility>

#include "media_tools/process/output_stream.h"
#include "media_tools/process/platform.h"
#include "media_tools/process/windows_command_line.h"
#include "media_tools/text/windows_text.h"
#include "media_tools/process/windows_tool_search.h"

namespace vidprune {
namespace {

[[noreturn]] void throw_spawn_error(DWORD code) { throw SpawnError(windows_error_text(code)); }

// Owns one kernel handle.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      close();
      h_ = std::exchange(other.h_, nullptr);
    }
    return *this;
  }
  ~Handle() { close(); }
  HANDLE get() const { return h_; }
  void close() {
    if (h_) CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

// Bytes read into buf; 0 at the end of the stream (the writer has closed it).
std::size_t read_chunk(HANDLE pipe, char* buf, std::size_t size) {
  for (;;) {
    DWORD n = 0;
    if (ReadFile(pipe, buf, static_cast<DWORD>(size), &n, nullptr)) {
      if (n > 0) return n;
      continue;  // a zero-byte write by the child is not the end
    }
    const DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE) return 0;
    throw std::system_error(static_cast<int>(error), std::system_category(), "ReadFile");
  }
}

// One output stream of the child as the program reads it.
struct Reader {
  Handle pipe;
  LineSplitter lines;
};

// The process handle keeps the process object, and so its id, alive until
// the handle is closed; terminate() therefore needs no lock.
class WindowsProcess final : public Process {
 public:
  WindowsProcess(Handle process, Handle out, Handle err) : process_(std::move(process)) {
    out_.pipe = std::move(out);
    err_.pipe = std::move(err);
  }

  std::optional<std::string> read_line(StdStream which) override {
    Reader& r = reader(which);
    if (!r.pipe.get()) return std::nullopt;
    return r.lines.read_line([h = r.pipe.get()](char* buf, std::size_t size) { return read_chunk(h, buf, size); });
  }

  std::string read_all(StdStream which) override {
    Reader& r = reader(which);
    if (!r.pipe.get()) return {};
    return read_to_end([h = r.pipe.get()](char* buf, std::size_t size) { return read_chunk(h, buf, size); });
  }

  std::string read_bytes(StdStream which, std::size_t n) override {
    Reader& r = reader(which);
    if (!r.pipe.get()) return {};
    return read_up_to([h = r.pipe.get()](char* buf, std::size_t size) { return read_chunk(h, buf, size); }, n);
  }

  int wait() override {
    if (WaitForSingleObject(process_.get(), INFINITE) == WAIT_FAILED)
      throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "WaitForSingleObject");
    DWORD code = 0;
    if (!GetExitCodeProcess(process_.get(), &code))
      throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "GetExitCodeProcess");
    return static_cast<int>(code);
  }

  void terminate() noexcept override {
    // Fails harmlessly once the process has ended.
    TerminateProcess(process_.get(), 1);
  }

  // Windows has no gentler way than terminate() to begin with, and nothing
  // after it to wait for.
  void kill() noexcept override { terminate(); }
  void stop(std::chrono::milliseconds) noexcept override { terminate(); }

 private:
  Reader& reader(StdStream which) { return which == StdStream::Out ? out_ : err_; }

  Handle process_;
  Reader out_;
  Reader err_;
};

// The NUL device, opened for the child (inheritable).
Handle open_null(DWORD access) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle h(CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
  if (!h.get()) throw_spawn_error(GetLastError());
  return h;
}

// A pipe whose write end, for the child, is an inheritable duplicate; our read
// end is never inheritable.
void make_pipe(Handle& ours, Handle& childs) {
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, nullptr, 0)) throw_spawn_error(GetLastError());
  ours = Handle(read_end);
  Handle original(write_end);
  HANDLE dup = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), write_end, GetCurrentProcess(), &dup, 0, TRUE, DUPLICATE_SAME_ACCESS))
    throw_spawn_error(GetLastError());
  childs = Handle(dup);
}

// The attribute list naming the only handles the child inherits and, where
// the system can (Windows 10 on), the job it is created in.
class AttributeList {
 public:
  AttributeList(std::vector<HANDLE> handles, HANDLE job) : handles_(std::move(handles)), job_(job) {
    if (!job_ || !build(2)) build(1);
  }
  ~AttributeList() {
    if (list_) DeleteProcThreadAttributeList(list_);
  }
  AttributeList(const AttributeList&) = delete;
  AttributeList& operator=(const AttributeList&) = delete;

  // No value when the list could not be built.
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  // The handle list, and the job with two attributes.
  bool build(DWORD count) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, count, 0, &size);
    storage_.assign(size, 0);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (size == 0 || !InitializeProcThreadAttributeList(list, count, 0, &size)) return false;
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                   handles_.size() * sizeof(HANDLE), nullptr, nullptr) ||
        (count == 2 &&
         !UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_JOB_LIST, &job_, sizeof(HANDLE), nullptr, nullptr))) {
      DeleteProcThreadAttributeList(list);
      return false;
    }
    list_ = list;
    return true;
  }

  std::vector<HANDLE> handles_;  // must outlive the list
  HANDLE job_;
  std::vector<char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// The job that every child joins. Kill-on-close: the system closes our
// handle when this process ends, however it ends (a crash, "taskkill /F",
// Task Manager's "End task"), and so ends every child still in the job, and
// the children's own children with them. The handle is never inherited.
HANDLE children_job() {
  static const HANDLE job = [] {
    HANDLE h = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (h && !SetInformationJobObject(h, JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
      CloseHandle(h);
      h = nullptr;
    }
    return h;
  }();
  return job;
}

// Puts the suspended child into the job (where it was not created in it),
// then lets it run: it cannot start a process of its own outside the job
// first. A child that cannot join is not started at all, since nothing would
// end it with us: the error, or 0. (Created outside the job, a child whose
// parent is killed before it joins stays behind, suspended.)
DWORD join_job_and_resume(const PROCESS_INFORMATION& pi) {
  const HANDLE job = children_job();
  if (!job || !AssignProcessToJobObject(job, pi.hProcess)) {
    const DWORD error = job ? GetLastError() : ERROR_INVALID_HANDLE;
    TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return error;
  }
  ResumeThread(pi.hThread);
  CloseHandle(pi.hThread);
  return 0;
}

std::shared_ptr<WindowsProcess> spawn(const std::vector<std::string>& cmd, const SpawnOptions& options) {
  if (cmd.empty()) throw SpawnError("empty command");
  const std::wstring program = utf8_to_wide(tool_program(cmd[0]));
  Handle child_in = open_null(GENERIC_READ);
  Handle out_read, err_read, child_out, child_err;
  const auto connect = [](StreamChoice choice, Handle& ours, Handle& childs) {
    if (choice == StreamChoice::Null) {
      childs = open_null(GENERIC_WRITE);
    } else {
      make_pipe(ours, childs);
    }
  };
  connect(options.out, out_read, child_out);
  connect(options.err, err_read, child_err);

  STARTUPINFOEXW info{};
  info.StartupInfo.cb = sizeof(info);
  info.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  info.StartupInfo.wShowWindow = SW_HIDE;
  info.StartupInfo.hStdInput = child_in.get();
  info.StartupInfo.hStdOutput = child_out.get();
  info.StartupInfo.hStdError = child_err.get();

  DWORD flags = options.creation_flags | CREATE_NO_WINDOW | CREATE_SUSPENDED;
  // Without the list the child would inherit every inheritable handle; the
  // launch still works, so a failure to build it is not fatal.
  const AttributeList attributes({child_in.get(), child_out.get(), child_err.get()}, children_job());
  if (attributes.get()) {
    info.lpAttributeList = attributes.get();
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  } else {
    info.StartupInfo.cb = sizeof(STARTUPINFOW);
  }

  std::wstring command_line = utf8_to_wide(join_windows_command_line(cmd));
  PROCESS_INFORMATION pi{};
  // Wine under load now and then fails a start with an internal error (the
  // new process ended while it started): such a start is tried again, twice.
  for (int attempt = 1;; ++attempt) {
    const DWORD error = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                                       nullptr, &info.StartupInfo, &pi)
                            ? join_job_and_resume(pi)
                            : GetLastError();
    if (error == 0) break;
    if (error != ERROR_INTERNAL_ERROR || attempt == 3) throw SpawnError(windows_error_text(error) + ": " + cmd[0]);
  }
  // The child's ends close here with child_in/out/err; only the child holds
  // them now, so its exit ends our reads.
  return std::make_shared<WindowsProcess>(Handle(pi.hProcess), std::move(out_read), std::move(err_read));
}

// The search path of the environment that children get.
std::string search_path() {
  const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (size == 0) return "";
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(L"PATH", value.data(), size));
  return wide_to_utf8(value);
}

bool is_file(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(utf8_to_wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

std::string tool_program(const std::string& name) {
  if (auto found = find_on_search_path(name, search_path(), is_file)) return *found;
  throw SpawnError(windows_error_text(ERROR_FILE_NOT_FOUND) + ": " + name);
}

std::shared_ptr<Process> _popen_hidden(const std::vector<std::string>& cmd, const SpawnOptions& options) {
  return spawn(cmd, options);
}

CmdResult run_cmd(const std::vector<std::string>& cmd, const CancelToken* cancel) {
  const auto process = spawn(cmd, {});
  const StoppableChild child(cancel, process);
  // stderr on a thread of its own, stdout here: neither pipe can fill up.
  auto err = std::async(std::launch::async, [&] { return process->read_all(StdStream::Err); });
  CmdResult result;
  try {
    result.out = process->read_all(StdStream::Out);
  } catch (...) {
    process->terminate();
    err.wait();
    throw;
  }
  result.err = err.get();
  result.exit_code = process->wait();
  if (child.stopped()) result.exit_code = STOPPED_EXIT;
  return result;
}

}  // namespace vidprune
