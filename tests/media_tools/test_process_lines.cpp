// Text lines cut from a stream that arrives in arbitrary chunks.
#include <gtest/gtest.h>

#include "media_tools/process/output_stream.h"

namespace vidprune {
namespace {

struct SplitCase {
  const char* name;
  std::vector<std::string> chunks;
  std::vector<std::string> lines;  // the last one may lack "\n"
};

// Feeds the chunks one by one, taking the complete lines after each.
std::vector<std::string> split(const std::vector<std::string>& chunks) {
  LineSplitter splitter;
  std::vector<std::string> lines;
  for (const std::string& chunk : chunks) {
    // Lines are fetched after each chunk, so one that ends in CR can come out before it is known
    // whether an LF follows.
    splitter.feed(chunk);
    while (auto line = splitter.next_line()) lines.push_back(*line);
  }
  // Comes after the last chunk: it hands out an unfinished line without adding a line end, or
  // nothing if no text is left.
  if (auto rest = splitter.take_rest()) lines.push_back(*rest);
  return lines;
}

TEST(LineSplitter, CutsAtCrLfAndCrlfWhereverTheChunksBreak) {
  // With the chunks a\r and \nb, the LF that opens the second chunk belongs to the CR before it
  // and must not give an empty line.
  const SplitCase cases[] = {
      {"LF", {"a\nb\n"}, {"a\n", "b\n"}},
      {"CR", {"a\rb\r"}, {"a\n", "b\n"}},
      {"CRLF", {"a\r\nb\r\n"}, {"a\n", "b\n"}},
      {"CRLF split", {"a\r", "\nb"}, {"a\n", "b"}},
      {"CR, then a CR in the next chunk", {"a\r", "\rb"}, {"a\n", "\n", "b"}},
      {"LF CR is two ends", {"a\n\rb"}, {"a\n", "\n", "b"}},
      {"CR at the very end", {"a\r"}, {"a\n"}},
      {"CR, then LF alone at the end", {"a\r", "\n"}, {"a\n"}},
      {"empty lines", {"\n\n"}, {"\n", "\n"}},
      {"last line without break", {"x\ny"}, {"x\n", "y"}},
      {"line over many chunks", {"ti", "me=0", "0:00", ":01\r"}, {"time=00:00:01\n"}},
      {"nothing", {}, {}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(split(c.chunks), c.lines);
  }
}

TEST(LineSplitter, DecodesUtf8DroppingInvalidBytes) {
  // The first literal is cut after \xff because c is a hex digit and would join the escape. The
  // bytes E4 B8 wait for AD in the next chunk to make one character; a line end in its place drops
  // them but still ends the line.
  const SplitCase cases[] = {
      {"invalid byte inside", {"ab\xff" "c\n"}, {"abc\n"}},
      {"character split over chunks", {"\xe4\xb8", "\xad\xe6", "\x96\x87\n"}, {"中文\n"}},
      {"truncated character before the break", {"x\xe4\xb8\ny\n"}, {"x\n", "y\n"}},
      {"overlong and surrogate", {"\xc0\xaf" "a\xed\xa0\x80" "b\n"}, {"ab\n"}},
      {"only invalid bytes at the end", {"a\n\xff"}, {"a\n"}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(split(c.chunks), c.lines);
  }
}

TEST(LineSplitter, LongStreamOfShortLines) {
  LineSplitter splitter;
  std::size_t count = 0;
  for (int i = 0; i < 20000; ++i) {
    splitter.feed("frame=1 time=00:00:01.00\r");
    while (auto line = splitter.next_line()) {
      ASSERT_EQ(*line, "frame=1 time=00:00:01.00\n");
      ++count;
    }
  }
  EXPECT_EQ(count, 20000u);
  // The last chunk ended in CR, so no unfinished line is left over.
  EXPECT_EQ(splitter.take_rest(), std::nullopt);
}

}  // namespace
}  // namespace vidprune
