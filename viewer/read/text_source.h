// Text read from a file descriptor in blocks, never held whole.
//
// As DOS text (the grid file): every carriage return is dropped wherever it
// stands, and a Ctrl-Z byte ends the text. The scanners look at window() and
// ask for more() when a number may go on past its end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

class TextSource {
 public:
  enum Mode { kPlain, kDosText };

  TextSource(int fd, Mode mode);
  // Over text already in memory, cleaned by the same rules; for tests.
  TextSource(std::string_view text, Mode mode);

  // The text read and not yet consumed.
  std::string_view window() const {
    return std::string_view(buffer_).substr(start_);
  }
  // Reads another block onto the window; false at the end of the text.
  bool more();
  void consume(size_t n) { start_ += n; }
  // errno of a read that failed, which also ends the text, once the reading
  // has needed text from beyond where it failed; 0 until then, or if none did.
  int error() const { return error_; }
  Mode mode() const { return mode_; }
  // Bytes of memory the buffer holds now.
  size_t held() const { return buffer_.capacity(); }

  // For reading in blocks: copies to `to` up to `n` bytes of what the window
  // holds or, when it holds nothing, reads up to `n` bytes there once, as
  // they are, a Ctrl-Z already cut away (ending the text) but carriage
  // returns left in. Gives the bytes taken: 0 when nothing is left. The read
  // may be ahead of what the values need, so when it fails the text ends
  // there but error() stays 0 until more() is asked for text from beyond
  // that point.
  size_t take_raw(char* to, size_t n);
  // Reading ahead never waits for a writer: the file is a regular one. From
  // a pipe or a terminal, a read waits for bytes that may never come.
  bool may_read_ahead() const { return may_read_ahead_; }
  // The bytes of a regular file as it stood when opened, a hint at how long
  // the text is; 0 for anything else.
  size_t file_size() const { return file_size_; }
  // The text ended at a read that failed, not at its true end: whether a
  // number runs on past that point is not known.
  bool cut_short() const { return unseen_error_ != 0; }
  // Puts text back in front of the window, dropping its carriage returns,
  // for the reads to take next.
  void unread(std::string_view text);

  // For reading a regular file in pieces elsewhere: the descriptor, and
  // whether the window is the text of the file up to where the descriptor
  // stands (nothing put back into it, the text not ended), so that the text
  // goes on at the descriptor's offset.
  int fd() const { return fd_; }
  bool window_ends_at_fd() const { return fd_ >= 0 && !ended_ && !unread_before_; }
  // Goes on from `offset` of the file, with `text` (its carriage returns
  // dropped) in front; with `ends`, the text ends after it, as at a Ctrl-Z.
  // A failed seek ends the text there as a failed read would.
  void resume_at(off_t offset, std::string_view text, bool ends);

 private:
  void append_clean(const char* data, size_t n);
  // How much of data[0, n) comes before a Ctrl-Z in DOS text, which ends the
  // text there; all of it otherwise.
  size_t before_ctrl_z(const char* data, size_t n);
  // Reads once into out's end; the bytes read, 0 at the end of the file.
  size_t read_block(std::string& out, size_t n);
  // The answer of more() at the end of the text: false.
  bool past_the_end();
  // One read(2), again when a signal interrupts it; at the end of the file
  // or on a failure, which is kept unseen, the text ends.
  ssize_t read_some(char* to, size_t n);

  int fd_ = -1;
  Mode mode_;
  bool may_read_ahead_ = true;
  size_t file_size_ = 0;
  bool ended_ = false;
  bool read_before_ = false;  // more() has read from the file
  bool unread_before_ = false;  // unread() has put text in front
  int error_ = 0;
  int unseen_error_ = 0;  // of a failed read whose text nothing has needed yet
  std::string buffer_;
  size_t start_ = 0;
};

// The reads that the grid file and the scale answer are made of. Each skips
// white space first and stores nothing when no number follows; the byte that
// stopped a read stays for the next one.
bool read_integer(TextSource& source, int64_t* value);
bool read_real(TextSource& source, float* value);

// Drops the rest of the current line, its line end included.
void skip_line(TextSource& source);
