#pragma once
// Reading one output stream of a child, whole as bytes or as text lines; the
// same on every platform, given a way to read the next chunk of the pipe.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vidprune {

// Reads up to `size` bytes into buf, waiting for at least one; 0 at the end
// of the stream.
using ReadChunk = std::function<std::size_t(char* buf, std::size_t size)>;

// The rest of the stream.
std::string read_to_end(const ReadChunk& read);

// The next n bytes, fewer only at the end of the stream.
std::string read_up_to(const ReadChunk& read, std::size_t n);

// Cuts a byte stream into text lines: CR, LF and CRLF each end a line (also
// when the LF of a CRLF arrives in a later chunk); every line is decoded from
// UTF-8 with invalid sequences dropped and handed out with a single "\n" at
// its end.
class LineSplitter {
 public:
  // Appends the next chunk of the stream.
  void feed(std::string_view bytes);

  // The next complete line, or no value until more bytes arrive. A line
  // ended by CR is complete at once; a LF that follows later is swallowed.
  std::optional<std::string> next_line();

  // At the end of the stream: what is left as a last line without a break
  // (no value when nothing is left).
  std::optional<std::string> take_rest();

  // The next line, reading chunks as needed; at the end of the stream the
  // last line without a break, then no value.
  std::optional<std::string> read_line(const ReadChunk& read);

 private:
  std::string buf_;
  std::size_t pos_ = 0;        // start of the unconsumed bytes in buf_
  bool swallow_lf_ = false;    // the last line ended with a CR at the end of buf_
};

}  // namespace vidprune
