#pragma once
// Cuts a byte stream into text lines the way the launcher's text mode
// delivers them: CR, LF and CRLF each end a line (also when the LF of a CRLF
// arrives in a later chunk), every line is decoded from UTF-8 with invalid
// sequences dropped and handed out with a single "\n" at its end.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vidprune {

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

 private:
  std::string buf_;
  std::size_t pos_ = 0;        // start of the unconsumed bytes in buf_
  bool swallow_lf_ = false;    // the last line ended with a CR at the end of buf_
};

}  // namespace vidprune
