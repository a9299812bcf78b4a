// A stand-in for ffmpeg / ffprobe in tests. Copied into a folder on PATH under
// the tool's name, it runs the script that lies next to it as
// "<its own file name>.script", one command a line:
//
//   args FILE            append the argument list as one JSON array line to FILE
//   out TEXT             write TEXT to stdout (C escapes: \r \n \t \\ \xHH)
//   err TEXT             the same to stderr
//   repeat out|err N TEXT  write TEXT N times
//   cat FILE             copy the file to stdout
//   sleep MS             sleep MS milliseconds
//   touch FILE           create the file (or update its time)
//   exit CODE            end with that exit status (the script's end exits 0)
//   signal N             end by the signal N, as a crash or a kill ends a
//                        tool (POSIX)
//   startup FILE         write how we were started as one JSON line to FILE
//                        (Windows)
//   ignore-term [FILE]   go on after the termination signal (POSIX; as ffmpeg
//                        does while it finishes its output or hangs in its
//                        exit path); with FILE, create it when the signal comes
//   pid FILE             write our process id to FILE (POSIX)
//   fds FILE             write the descriptors we were started with as one JSON
//                        array line to FILE (POSIX)
//   when TEXT COMMAND    run COMMAND only if some argument contains TEXT
//   # ...                a comment
//
// In FILE and TEXT, $LAST stands for the last argument and $DIR for the
// tool's folder. Output is unbuffered, so a test sees each write at once.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include "media_tools/text/windows_text.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
using vidprune::wide_to_utf8;

fs::path own_path() {
  std::wstring buf(32768, L'\0');
  buf.resize(GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size())));
  return fs::path(buf);
}

// The arguments as UTF-8, whatever the console code page.
std::vector<std::string> arguments(int, char**) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(wide_to_utf8(argv[i]));
  LocalFree(argv);
  return args;
}

void binary_output() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

// How the launcher started us: whether the start-up record asks for a show
// state and which, and whether we have a console window.
std::string startup_record() {
  STARTUPINFOW info{};
  GetStartupInfoW(&info);
  return nlohmann::json{{"use_show_window", (info.dwFlags & STARTF_USESHOWWINDOW) != 0},
                        {"show_window", info.wShowWindow},
                        {"console_window", GetConsoleWindow() != nullptr}}
      .dump();
}
#else
fs::path own_path() { return fs::read_symlink("/proc/self/exe"); }

// Where ignore-term tells that the termination signal came ("": nowhere).
char g_term_seen[4096];

extern "C" void note_term(int) {
  const int fd = ::open(g_term_seen, O_WRONLY | O_CREAT, 0644);  // async-signal-safe
  if (fd >= 0) ::close(fd);
}

std::vector<std::string> arguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

void binary_output() {}
#endif

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    if (c == 'r') out += '\r';
    else if (c == 'n') out += '\n';
    else if (c == 't') out += '\t';
    else if (c == 'x' && i + 2 < s.size() && hex_digit(s[i + 1]) >= 0 && hex_digit(s[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2]));
      i += 2;
    } else out += c;
  }
  return out;
}

// A UTF-8 path, also on Windows, and back.
fs::path path_of(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }
std::string utf8_of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Appends one line in a single write at the file's end, as the system
// appends: fake tools that run side by side (two probes at once) record
// into the same file without writing over each other's lines.
void append_line(const fs::path& file, const std::string& line) {
  const std::string bytes = line + '\n';
#ifdef _WIN32
  const HANDLE h = CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
#else
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t written = ::write(fd, bytes.data(), bytes.size());
  ::close(fd);
#endif
}

std::string substitute(std::string s, const std::vector<std::string>& args, const fs::path& dir) {
  const std::pair<std::string, std::string> vars[] = {
      {"$LAST", args.empty() ? "" : args.back()}, {"$DIR", utf8_of(dir)}};
  for (const auto& [name, value] : vars)
    for (std::size_t at = s.find(name); at != std::string::npos; at = s.find(name, at + value.size()))
      s.replace(at, name.size(), value);
  return s;
}

void write(std::FILE* stream, const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  std::fflush(stream);
}

std::string repeated(const std::string& text, long long n) {
  std::string s;
  for (; n > 0; --n) s += text;
  return s;
}

std::FILE* stream_named(const std::string& name) { return name == "err" ? stderr : stdout; }

// Runs one script line; returns an exit code to end with, or -1 to go on.
int run(std::string line, const std::vector<std::string>& args, const fs::path& dir) {
  std::istringstream words(line);
  std::string command;
  words >> command;
  if (command == "when") {
    std::string needle;
    words >> needle;
    needle = unescape(needle);
    bool found = false;
    for (const auto& a : args) found = found || a.find(needle) != std::string::npos;
    if (!found) return -1;
    std::string rest;
    std::getline(words >> std::ws, rest);
    return run(rest, args, dir);
  }
  std::string rest;
  std::getline(words, rest);
  if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  rest = substitute(rest, args, dir);

  if (command == "args") {
    append_line(path_of(rest), nlohmann::json(args).dump());
  } else if (command == "out" || command == "err") {
    write(stream_named(command), unescape(rest));
  } else if (command == "repeat") {
    std::istringstream r(rest);
    std::string which;
    long long n = 0;
    r >> which >> n;
    std::string text;
    std::getline(r, text);
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    text = unescape(text);
    // Large counts go out in blocks of about 64 KiB.
    const long long per_block = std::max<long long>(1, 65536 / std::max<std::size_t>(text.size(), 1));
    const std::string block = repeated(text, per_block);
    for (; n >= per_block; n -= per_block) write(stream_named(which), block);
    write(stream_named(which), repeated(text, n));
  } else if (command == "cat") {
    std::ifstream in(path_of(rest), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    write(stdout, bytes.str());
  } else if (command == "sleep") {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoll(rest)));
  } else if (command == "touch") {
    std::ofstream(path_of(rest), std::ios::app | std::ios::binary);
#ifdef _WIN32
  } else if (command == "startup") {
    std::ofstream(path_of(rest)) << startup_record() << '\n';
#endif
  } else if (command == "pid") {
#ifndef _WIN32
    std::ofstream(path_of(rest)) << ::getpid() << '\n';
#endif
  } else if (command == "fds") {
#ifndef _WIN32
    // Leaves out our own: the open script and the listing's folder.
    std::vector<int> fds;
    const fs::path script = fs::canonical("/proc/self/exe").string() + ".script";
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
      std::error_code gone;
      const fs::path target = fs::read_symlink(entry.path(), gone);
      if (gone || target == script || target.filename() == "fd") continue;
      fds.push_back(std::stoi(entry.path().filename()));
    }
    std::sort(fds.begin(), fds.end());
    append_line(path_of(rest), nlohmann::json(fds).dump());
#endif
  } else if (command == "ignore-term") {
#ifndef _WIN32
    if (rest.empty() || rest.size() >= sizeof g_term_seen) {
      std::signal(SIGTERM, SIG_IGN);
    } else {
      rest.copy(g_term_seen, rest.size());
      std::signal(SIGTERM, note_term);
    }
#endif
  } else if (command == "signal") {
#ifndef _WIN32
    std::signal(std::stoi(rest), SIG_DFL);
    std::raise(std::stoi(rest));
#endif
  } else if (command == "exit") {
    return std::stoi(rest);
  } else if (!command.empty() && command[0] != '#') {
    write(stderr, "fake_tool: unknown command " + command + "\n");
    return 99;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  binary_output();
  const std::vector<std::string> args = arguments(argc, argv);
  const fs::path self = own_path();
  fs::path script_path = self;
  script_path += ".script";
  std::ifstream script(script_path);
  if (!script) {
    write(stderr, "fake_tool: no script " + utf8_of(script_path) + "\n");
    return 98;
  }
  for (std::string line; std::getline(script, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (const int code = run(line, args, self.parent_path()); code >= 0) return code;
  }
  return 0;
}
