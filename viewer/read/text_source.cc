#include "text_source.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "number_scan.h"

namespace {
constexpr size_t kBlock = 1 << 16;
// The first read is short: it is mostly for a header, after which a grid's
// values are taken in blocks of their own, and what it reads past the
// header is cleaned and copied once more.
constexpr size_t kFirstBlock = 1 << 12;
}

TextSource::TextSource(int fd, Mode mode) : fd_(fd), mode_(mode) {
  struct stat status;
  may_read_ahead_ = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  if (may_read_ahead_ && status.st_size > 0)
    file_size_ = static_cast<size_t>(status.st_size);
}

TextSource::TextSource(std::string_view text, Mode mode) : mode_(mode), ended_(true) {
  append_clean(text.data(), text.size());
}

namespace {

// Drops every carriage return from text[0, n) in place; the length kept.
size_t drop_returns(char* text, size_t n) {
  char* r = static_cast<char*>(std::memchr(text, '\r', n));
  if (!r)
    return n;
  char* w = r;
  for (const char* end = text + n; r < end; ++r) {
    *w = *r;
    w += *r != '\r';
  }
  return static_cast<size_t>(w - text);
}

}  // namespace

size_t TextSource::before_ctrl_z(const char* data, size_t n) {
  if (mode_ == kDosText) {
    if (const void* end = std::memchr(data, 0x1a, n)) {
      ended_ = true;
      return static_cast<size_t>(static_cast<const char*>(end) - data);
    }
  }
  return n;
}

void TextSource::append_clean(const char* data, size_t n) {
  n = before_ctrl_z(data, n);
  size_t before = buffer_.size();
  buffer_.append(data, n);
  if (mode_ == kDosText)
    buffer_.resize(before + drop_returns(buffer_.data() + before, n));
}

size_t TextSource::read_block(std::string& out, size_t n) {
  size_t before = out.size();
  out.resize(before + n);
  ssize_t got = read_some(out.data() + before, n);
  if (got <= 0) {
    out.resize(before);
    return 0;
  }
  const size_t kept = before_ctrl_z(out.data() + before, static_cast<size_t>(got));
  out.resize(before + kept);
  return kept;
}

ssize_t TextSource::read_some(char* to, size_t n) {
  for (;;) {
    ssize_t got = ::read(fd_, to, n);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0) {
      if (got < 0)
        unseen_error_ = errno;
      ended_ = true;
    }
    return got;
  }
}

bool TextSource::past_the_end() {
  // The reads want text from beyond the end: if a read failed there, its
  // failure is theirs now.
  if (unseen_error_ != 0)
    error_ = unseen_error_;
  return false;
}

bool TextSource::more() {
  if (ended_)
    return past_the_end();
  // Keep only what is still unread, so the buffer holds about one block
  // however long the file is.
  buffer_.erase(0, start_);
  start_ = 0;
  char block[kBlock];
  for (;;) {
    const bool first = !read_before_;
    ssize_t got = read_some(block, first ? kFirstBlock : sizeof block);
    read_before_ = true;
    if (got <= 0)
      return past_the_end();
    // A text that fills the first read goes on: the room for the blocks that
    // may follow is taken now, so that later reads, which may come when
    // memory has run short, need no more.
    if (first && static_cast<size_t>(got) == kFirstBlock)
      buffer_.reserve(kFirstBlock + kBlock);
    size_t before = buffer_.size();
    append_clean(block, static_cast<size_t>(got));
    if (buffer_.size() > before)
      return true;
    if (ended_)
      return false;
  }
}

size_t TextSource::take_raw(char* to, size_t n) {
  const std::string_view held = window().substr(0, n);
  if (!held.empty()) {
    std::memcpy(to, held.data(), held.size());
    consume(held.size());
    if (start_ == buffer_.size()) {
      buffer_.clear();
      start_ = 0;
    }
    return held.size();
  }
  // What has come is scanned before anything more is read, and then one
  // read at a time: from a pipe or a terminal a read gives what has come so
  // far, and another would wait for text that the values may not need.
  if (ended_ || n == 0)
    return 0;
  const ssize_t got = read_some(to, n);
  return got <= 0 ? 0 : before_ctrl_z(to, static_cast<size_t>(got));
}

void TextSource::unread(std::string_view text) {
  unread_before_ = true;
  std::string rest(text);
  if (mode_ == kDosText)
    rest.resize(drop_returns(rest.data(), rest.size()));
  rest.append(window());
  buffer_ = std::move(rest);
  start_ = 0;
}

void TextSource::resume_at(off_t offset, std::string_view text, bool ends) {
  buffer_.clear();
  start_ = 0;
  ended_ = false;
  append_clean(text.data(), text.size());  // a Ctrl-Z in it ends the text
  read_before_ = true;
  ended_ = ended_ || ends;
  if (!ended_ && ::lseek(fd_, offset, SEEK_SET) != offset) {
    unseen_error_ = errno != 0 ? errno : EIO;
    ended_ = true;
  }
}

namespace {

bool skip_to_text(TextSource& source) {
  for (;;) {
    std::string_view text = source.window();
    size_t blanks = skip_space(text);
    source.consume(blanks);
    if (blanks < text.size())
      return true;
    if (!source.more())
      return false;
  }
}

// The number is taken as it streams in: what it has surely taken leaves the
// window at once, so that however long it is, each byte is scanned once and
// the buffer holds about a block. Only the few bytes that may yet turn out
// not to be the number's (a sign, a point, an e) stay for the next look.
template <typename Scanner, typename T>
bool read_number(TextSource& source, T* value) {
  if (!skip_to_text(source))
    return false;
  Scanner scanner;
  for (;;) {
    Scan scan = scanner.take(source.window());
    source.consume(scan.length);
    if (scan.more && source.more())
      continue;  // the number may go on in the next block
    if (!scanner.found())
      return false;
    *value = scanner.value();
    return true;
  }
}

}  // namespace

bool read_integer(TextSource& source, int64_t* value) {
  return read_number<IntegerScanner>(source, value);
}

bool read_real(TextSource& source, float* value) {
  return read_number<RealScanner>(source, value);
}

void skip_line(TextSource& source) {
  for (;;) {
    std::string_view text = source.window();
    size_t end = text.find('\n');
    if (end != std::string_view::npos) {
      source.consume(end + 1);
      return;
    }
    source.consume(text.size());
    if (!source.more())
      return;
  }
}
