/*
 * Runs ffmpeg as a child process, gathers its stderr into one log, turns the time stamps found
 * there into progress calls, and boils a log down to text a user can read. The command is first
 * completed with options that tag each log line with its level; the two log readers split that tag
 * off again to tell error lines from the rest. A stop is looked at only after the child has ended,
 * and then replaces its exit code. The log readers take plain bytes and share no state with a run.
 */
#include "media_tools/ffmpeg/ffmpeg_runner.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <optional>

#include "media_tools/text/text.h"

namespace vidprune {
namespace {

// At most one progress call per this many seconds of monotonic time.
constexpr double REPORT_INTERVAL = 0.08;

const char* const STOPPED_TEXT = "\n用户已停止处理。";

bool holds(const std::vector<std::string>& cmd, std::string_view option) {
  return std::find(cmd.begin(), cmd.end(), option) != cmd.end();
}

// The options every run needs, each added only when the caller has not set it.
std::vector<std::string> completed_command(std::vector<std::string> cmd) {
  // Words go in right after the program name, ahead of the caller's arguments, so each call lands
  // before the previous one's words. An empty command gets them at the front. A caller's own
  // "-loglevel" keeps its value, and lines may then come without a level tag.
  const auto insert_at_1 = [&](std::initializer_list<const char*> words) {
    if (holds(cmd, *words.begin())) return;
    cmd.insert(cmd.begin() + std::min<std::size_t>(1, cmd.size()), words.begin(), words.end());
  };
  insert_at_1({"-nostdin"});
  insert_at_1({"-hide_banner"});
  // Each line tagged with its level, so that a failure's own error lines
  // can be told from the rest of the log.
  insert_at_1({"-loglevel", "level+info"});
  return cmd;
}

double monotonic_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Progress callbacks must never break a run.
void report(const ProgressFn& on_progress, double fraction) {
  try {
    on_progress(fraction);
  } catch (...) {
  }
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// A log line without the level tag that "-loglevel level+…" puts first or
// after the "[context @ 0x…] " prefixes, and that level ("error", "info", …;
// empty for an untagged line).
struct LogLine {
  std::string level;
  std::string text;
};

// Walks over leading "[...] " groups until one is a level name. "[h264 @ 0x55] [error] bad" gives
// level "error" and text "[h264 @ 0x55] bad": the context stays, only the tag goes.
LogLine split_level(const std::string& line) {
  static constexpr std::array<std::string_view, 8> levels = {
      "panic", "fatal", "error", "warning", "info", "verbose", "debug", "trace"};
  std::size_t pos = 0;
  while (pos < line.size() && line[pos] == '[') {
    const std::size_t close = line.find("] ", pos);
    if (close == std::string::npos) break;
    const std::string_view inside = std::string_view(line).substr(pos + 1, close - pos - 1);
    if (std::find(levels.begin(), levels.end(), inside) != levels.end())
      return {std::string(inside), trim_unicode_space(line.substr(0, pos) + line.substr(close + 2))};
    pos = close + 2;
  }
  return {"", line};
}

bool is_error_level(std::string_view level) { return level == "error" || level == "fatal" || level == "panic"; }

}  // namespace

FfmpegRunResult run_ffmpeg_with_progress(const std::vector<std::string>& cmd, double total_duration,
                                         const RunHooks& hooks) {
  const auto process = _popen_hidden(completed_command(cmd), {.out = StreamChoice::Null});
  const StoppableChild child(hooks.cancel_event, process);

  FfmpegRunResult result;
  double last_report = 0.0;
  try {
    while (const std::optional<std::string> line = process->read_line(StdStream::Err)) {
      result.log += *line;
      const std::optional<double> t = _parse_time_from_line(*line);
      // Written as a negated comparison so that a NaN duration is skipped along with zero and
      // negative ones.
      if (!t || !hooks.on_progress || !(total_duration > 0)) continue;
      const double now = monotonic_seconds();
      if (now - last_report > REPORT_INTERVAL) {
        last_report = now;
        report(hooks.on_progress, std::clamp(*t / total_duration, 0.0, 1.0));
      }
    }
    result.exit_code = process->wait();
  } catch (...) {
    // A failed read leaves no ffmpeg running.
    process->stop(END_GRACE);
    // A second failure here is swallowed so that the rethrow below passes on the original one.
    try {
      process->wait();
    } catch (...) {
    }
    throw;
  }

  // Tested before the exit code is used, since a stopped child may end with any code. A stopped
  // run gets no closing progress call.
  if (child.stopped()) {
    result.exit_code = STOPPED_EXIT;
    result.log += STOPPED_TEXT;
  } else if (hooks.on_progress) {
    report(hooks.on_progress, result.exit_code == 0 ? 1.0 : 0.0);
  }
  return result;
}

std::string abnormal_exit_text(std::string_view tool, int exit_code) {
  // Expects a negative code: -11 reads as signal 11, while -1073741819 lies below -64 and is shown
  // as 0xC0000005.
  if (exit_code >= -64) return std::string(tool) + " 异常退出（信号 " + std::to_string(-exit_code) + "）";
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(exit_code));
  return std::string(tool) + " 异常退出（代码 " + code + "）";
}

std::vector<std::string> ffmpeg_error_lines(std::string_view log_bytes) {
  std::vector<std::string> lines;
  for (const std::string& raw : split_unicode_lines(utf8_drop_invalid(log_bytes))) {
    LogLine line = split_level(trim_unicode_space(raw));
    if (is_error_level(line.level) && !line.text.empty()) lines.push_back(std::move(line.text));
  }
  return lines;
}

std::string summarize_ffmpeg_error(std::string_view log_bytes) {
  static constexpr std::array<std::string_view, 3> banner = {"configuration", "libav", "built with"};
  static constexpr std::array<std::string_view, 12> keys = {
      "error",  "invalid",  "no such file", "not found", "failed",    "unable",
      "duration", "codec", "filter",       "option",    "unable to", "does not"};
  constexpr std::size_t MAX_HITS = 8;

  std::vector<std::string> lines;
  std::vector<std::size_t> errors, others;  // hits, as indices into lines
  for (const std::string& raw : split_unicode_lines(utf8_drop_invalid(log_bytes))) {
    LogLine line = split_level(trim_unicode_space(raw));
    if (line.text.empty()) continue;
    const std::string lower = utf8_lower(line.text);
    // Banner lines must go before the keyword test: "libavcodec" alone would match "codec" and
    // crowd out telling lines.
    if (std::any_of(banner.begin(), banner.end(), [&](auto b) { return starts_with(lower, b); })) continue;
    // The index is taken before the line is appended below, so it points at this very line.
    if (is_error_level(line.level))
      errors.push_back(lines.size());
    else if (std::any_of(keys.begin(), keys.end(), [&](auto k) { return lower.find(k) != std::string::npos; }))
      others.push_back(lines.size());
    lines.push_back(std::move(line.text));
  }

  const auto join = [&](const std::vector<std::size_t>& picked) {
    std::string text;
    for (std::size_t i : picked) {
      if (!text.empty()) text += '\n';
      text += lines[i];
    }
    return text;
  };
  const auto last = [](const std::vector<std::size_t>& v, std::size_t n) {
    return std::vector<std::size_t>(v.end() - std::min(n, v.size()), v.end());
  };
  // ffmpeg's own error lines first, then the latest other telling lines, in
  // log order.
  if (!errors.empty() || !others.empty()) {
    // Errors fill the eight places first: with 3 errors and 10 others, all 3 and the latest 5
    // others are kept; with 8 or more errors, no others.
    std::vector<std::size_t> picked = last(errors, MAX_HITS);
    const std::vector<std::size_t> more = last(others, MAX_HITS - picked.size());
    picked.insert(picked.end(), more.begin(), more.end());
    std::sort(picked.begin(), picked.end());
    return join(picked);
  }
  std::vector<std::size_t> all(lines.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  // No hit at all: the last ten lines that are neither empty nor banner stand in.
  if (!all.empty()) return join(last(all, 10));
  return "FFmpeg 失败（无错误输出）。";
}

}  // namespace vidprune
