#include "media_tools/process/output_stream.h"

#include "media_tools/text/text.h"

namespace vidprune {
namespace {

constexpr std::size_t CHUNK = 64 * 1024;

}  // namespace

std::string read_to_end(const ReadChunk& read) {
  std::string bytes;
  char buf[CHUNK];
  while (const std::size_t n = read(buf, sizeof buf)) bytes.append(buf, n);
  return bytes;
}

std::string read_up_to(const ReadChunk& read, std::size_t n) {
  std::string bytes(n, '\0');
  std::size_t got = 0;
  while (got < n) {
    const std::size_t k = read(bytes.data() + got, n - got);
    if (k == 0) break;
    got += k;
  }
  bytes.resize(got);
  return bytes;
}

void LineSplitter::feed(std::string_view bytes) {
  // Drop what has been consumed before growing, so the buffer stays small
  // however long the stream is.
  if (pos_ > 0 && pos_ >= buf_.size() / 2) {
    buf_.erase(0, pos_);
    pos_ = 0;
  }
  buf_.append(bytes);
}

std::optional<std::string> LineSplitter::next_line() {
  if (swallow_lf_ && pos_ < buf_.size()) {
    if (buf_[pos_] == '\n') ++pos_;
    swallow_lf_ = false;
  }
  // CR and LF never occur inside a multi-byte UTF-8 sequence, so lines can be
  // cut on the raw bytes and decoded whole.
  const std::size_t end = buf_.find_first_of("\r\n", pos_);
  if (end == std::string::npos) return std::nullopt;
  std::string line = utf8_drop_invalid(std::string_view(buf_).substr(pos_, end - pos_));
  line += '\n';
  pos_ = end + 1;
  if (buf_[end] == '\r') {
    if (pos_ == buf_.size()) {
      swallow_lf_ = true;
    } else if (buf_[pos_] == '\n') {
      ++pos_;
    }
  }
  return line;
}

std::optional<std::string> LineSplitter::take_rest() {
  if (swallow_lf_ && pos_ < buf_.size() && buf_[pos_] == '\n') ++pos_;
  swallow_lf_ = false;
  std::string rest = utf8_drop_invalid(std::string_view(buf_).substr(pos_));
  buf_.clear();
  pos_ = 0;
  if (rest.empty()) return std::nullopt;
  return rest;
}

std::optional<std::string> LineSplitter::read_line(const ReadChunk& read) {
  if (auto line = next_line()) return line;
  char buf[CHUNK];
  while (const std::size_t n = read(buf, sizeof buf)) {
    feed({buf, n});
    if (auto line = next_line()) return line;
  }
  return take_rest();
}

}  // namespace vidprune
