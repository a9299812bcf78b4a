// What vidprune-cli prints: output lines that split back into their four
// columns, and a progress bar that fits the terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/output_lines.h"
#include "cli/progress_line.h"
#include "media_tools/process/platform.h"
#include "media_tools/text/text.h"

namespace vidprune {
namespace {

// How a script reads a line back: split at tabs, then undo the escapes
// (on Windows there are none to undo).
std::vector<std::string> columns_of_line(const std::string& line) {
  std::vector<std::string> columns(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\t') {
      columns.emplace_back();
    } else if (!WIN && c == '\\' && i + 1 < line.size()) {
      const char e = line[++i];
      columns.back() += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
    } else {
      columns.back() += c;
    }
  }
  return columns;
}

// What a column reads back as: the text itself, but on Windows, whose file
// names hold no tab and no line break, those become blanks.
std::string read_back(std::string text) {
  if (WIN) std::replace_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  return text;
}

TEST(OutputLine, EscapesTabsAndLineBreaksAndOnLinuxBackslashes) {
  const struct {
    std::string in, on_linux, on_windows;
  } cases[] = {
      {"plain 文字", "plain 文字", "plain 文字"},
      {"a\\b", "a\\\\b", "a\\b"},
      {"a\tb", "a\\tb", "a b"},
      {"a\nb", "a\\nb", "a b"},
      {"a\rb", "a\\rb", "a b"},
      {"a\r\nb", "a\\r\\nb", "a  b"},
      {"\\n", "\\\\n", "\\n"},  // the two characters, not a line feed
      {"C:\\new\\table.mp4", "C:\\\\new\\\\table.mp4", "C:\\new\\table.mp4"},  // as Windows shows it
      {"测试 视频\\源视频_删时间段.mp4", "测试 视频\\\\源视频_删时间段.mp4", "测试 视频\\源视频_删时间段.mp4"},
      {"", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(escape_column(c.in), WIN ? c.on_windows : c.on_linux) << c.in;
}

TEST(OutputLine, SplitsBackIntoExactlyFourColumns) {
  const std::vector<std::string> rows[] = {
      {"clip.mp4", "删时间段", "1段 @ 25.000fps", "完成 → out/clip_删时间段.mp4"},
      {"tab\there.mp4", "—", "—", "Error\r\nline two\\n\tend\\"},
      {"C:\\clips\\a\nb.mp4", "", "", ""},
      {"D:\\视频 剪辑\\", "删单帧", "1帧 @ 25.000fps", "完成 → D:\\视频 剪辑\\a_删单帧.mp4"},
      {"\\", "\\t", "\t", "\n\r"},
  };
  for (const auto& row : rows) {
    const std::string line = output_line(row[0], {row[1], row[2], row[3], row[3]});
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), '\n');
    const std::string body = line.substr(0, line.size() - 1);
    EXPECT_EQ(body.find_first_of("\r\n"), std::string::npos) << body;
    std::vector<std::string> expected;
    for (const std::string& column : row) expected.push_back(read_back(column));
    EXPECT_EQ(columns_of_line(body), expected) << body;
  }
}

// Terminal columns the text takes (CJK two each here; the rest one).
int width(const std::string& text) {
  int n = 0;
  for (const char32_t c : utf8_to_u32(text)) n += c >= 0x2E80 ? 2 : 1;
  return n;
}

TEST(ProgressLine, FitsTheTerminalWidth) {
  const std::string label = "删时间段处理中…42.0%";  // 7 wide characters, 6 narrow: 20 columns
  const std::string bar30 = "[############------------------] ";
  const struct {
    double fraction;
    int columns;
    std::string expected;
  } cases[] = {
      {0.42, 200, bar30 + label},
      {0.42, 54, bar30 + label},                          // exactly room for all
      {0.42, 46, "[#########-------------] " + label},     // the bar narrows first
      {0.5, 30, "[#####-----] 删时间段处理中…4"},          // then the label is cut
      {0.5, 24, "[#####-----] 删时间段处"},
      {0.5, 23, "[#####-----] 删时间段"},                 // a wide character is never halved
      {1.0, 10, "[######] "},
      {0.0, 5, "[-] "},
      {0.5, 4, ""},
      {0.5, 0, ""},
      {-1.0, 80, "[------------------------------] " + label},
      {7.0, 80, "[##############################] " + label},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.columns);
    const std::string line = progress_line(c.fraction, label, c.columns);
    EXPECT_EQ(line, c.expected);
    EXPECT_LE(width(line), std::max(c.columns - 1, 0));
  }
}

}  // namespace
}  // namespace vidprune
