// Starts the desktop program on the real Windows platform (under Wine with a
// virtual display, or on Windows) with fake FFmpeg programs on PATH, waits for
// its main window, optionally saves a picture of it, closes it as the user
// would, and checks that the program ended cleanly and left no process.
//
//   main_window_smoke PROGRAM [PICTURE.bmp]
//
// Exit status 0 when all held; otherwise the first thing that did not is
// printed. Built only for Windows.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <tlhelp32.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "media_tools/text/windows_text.h"
#include "tests/tools/fake_tools.h"
#include "tests/tools/wait_until.h"

namespace {

using vidprune::utf8_to_wide;
using vidprune::testing::wait_until;
using vidprune::wide_to_utf8;

const std::wstring MAIN_TITLE = utf8_to_wide("视频删帧/删段工具  https://github.com/vidprune/vidprune");
// A hang guard only: every wait below ends on its event long before.
constexpr auto GUARD = std::chrono::minutes(2);

std::wstring title_of(HWND window) {
  std::wstring title(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  title.resize(static_cast<std::size_t>(GetWindowTextW(window, title.data(), static_cast<int>(title.size()))));
  return title;
}

struct Search {
  DWORD pid;
  std::vector<HWND> windows;
};

// The visible top-level windows of a process.
std::vector<HWND> windows_of(DWORD pid) {
  Search search{pid, {}};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == s->pid && IsWindowVisible(window)) s->windows.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.windows;
}

// The pixels of the window's inside as 32-bit BGRX rows, bottom row first
// (a BMP's order). Read from the window's own surface: Wine's screen holds
// no copy of it to read, and without a window manager no title bar is drawn.
std::vector<std::uint32_t> grab(HWND window, int& width, int& height) {
  RECT r{};
  GetClientRect(window, &r);
  width = r.right - r.left;
  height = r.bottom - r.top;
  HDC screen = GetDC(window);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, screen);
  return pixels;
}

// Drawn: more than a few colours (the frame, texts, buttons), not a blank.
bool looks_drawn(const std::vector<std::uint32_t>& pixels) {
  std::vector<std::uint32_t> seen;
  for (std::uint32_t p : pixels) {
    p &= 0xFFFFFFu;
    if (std::find(seen.begin(), seen.end(), p) == seen.end()) {
      seen.push_back(p);
      if (seen.size() > 8) return true;
    }
  }
  return false;
}

void save_bmp(const std::filesystem::path& file, const std::vector<std::uint32_t>& pixels, int width, int height) {
  BITMAPINFOHEADER info{};
  info.biSize = sizeof(info);
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 32;
  info.biCompression = BI_RGB;
  const DWORD data_size = static_cast<DWORD>(pixels.size() * 4);
  BITMAPFILEHEADER head{};
  head.bfType = 0x4D42;  // "BM"
  head.bfOffBits = sizeof(head) + sizeof(info);
  head.bfSize = head.bfOffBits + data_size;
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&head), sizeof(head));
  out.write(reinterpret_cast<const char*>(&info), sizeof(info));
  out.write(reinterpret_cast<const char*>(pixels.data()), data_size);
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// The processes still running whose program is one of `names`.
std::vector<std::wstring> left_over(const std::vector<std::wstring>& names) {
  std::vector<std::wstring> found;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
    for (const std::wstring& name : names)
      if (_wcsicmp(entry.szExeFile, name.c_str()) == 0) found.push_back(name);
  CloseHandle(snapshot);
  return found;
}

int fail(const std::string& what) {
  std::printf("main_window_smoke: %s\n", what.c_str());
  return 1;
}

int run(const std::wstring& program, const std::wstring& picture) {
  // The start-up check runs "ffmpeg -version" and "ffprobe -version".
  vidprune::testing::FakeTools tools;
  tools.install("ffmpeg", "");
  tools.install("ffprobe", "");

  std::wstring command = L"\"" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child))
    return fail("cannot start " + wide_to_utf8(program) + ": " + vidprune::windows_error_text(GetLastError()));
  CloseHandle(child.hThread);

  HWND main = nullptr;
  const bool shown = wait_until([&] {
    if (WaitForSingleObject(child.hProcess, 0) == WAIT_OBJECT_0) return true;  // ended early
    for (HWND w : windows_of(child.dwProcessId))
      if (title_of(w) == MAIN_TITLE) main = w;
    return main != nullptr;
  }, GUARD, std::chrono::milliseconds(50));
  if (!main) {
    std::string titles;
    for (HWND w : windows_of(child.dwProcessId)) titles += " \"" + wide_to_utf8(title_of(w)) + "\"";
    TerminateProcess(child.hProcess, 1);
    return fail(shown ? "the program ended before its main window appeared"
                      : "no main window within the guard; windows:" + titles);
  }

  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  const bool drawn = wait_until([&] { return looks_drawn(pixels = grab(main, width, height)); }, GUARD,
                                std::chrono::milliseconds(50));
  if (!picture.empty()) save_bmp(picture, pixels, width, height);  // also the blank one, to look at
  if (!drawn) {
    TerminateProcess(child.hProcess, 1);
    return fail("the main window was never drawn");
  }

  // Closed as the title bar's close button closes it.
  PostMessageW(main, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(child.hProcess, static_cast<DWORD>(std::chrono::milliseconds(GUARD).count())) != WAIT_OBJECT_0) {
    TerminateProcess(child.hProcess, 1);
    return fail("the program did not end after its window was closed");
  }
  DWORD status = 0;
  GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(child.hProcess);
  if (status != 0) return fail("the program ended with status " + std::to_string(status));

  const std::wstring name = std::filesystem::path(program).filename().wstring();
  const auto left = left_over({name, L"ffmpeg.exe", L"ffprobe.exe", L"ffplay.exe"});
  if (!left.empty()) return fail("still running: " + wide_to_utf8(left.front()));
  std::printf("main_window_smoke: the main window appeared, was drawn and closed; nothing left running\n");
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2 || argc > 3) {
    std::printf("usage: main_window_smoke PROGRAM [PICTURE.bmp]\n");
    return 2;
  }
  try {
    return run(argv[1], argc == 3 ? argv[2] : L"");
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}
