/*
 * Gathers bytes in pending_ and hands them to write() in blocks; no destructor flushes, so the
 * caller must end with flush().
 */
#include "byte_output.h"

#include <cerrno>
#include <unistd.h>

ByteOutput::ByteOutput(int fd, bool line_buffered) : fd_(fd), line_buffered_(line_buffered) {
  pending_.reserve(kCapacity);
}

bool ByteOutput::put(std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t room = kCapacity - pending_.size();
    const size_t take = bytes.size() < room ? bytes.size() : room;
    const std::string_view chunk = bytes.substr(0, take);
    pending_.append(chunk);
    bytes.remove_prefix(take);
    const bool line_done = line_buffered_ && chunk.find('\n') != chunk.npos;
    // Flushing at full capacity leaves room for the next pass; otherwise take would be 0 and the
    // loop would never end.
    if ((pending_.size() == kCapacity || line_done) && !flush())
      return false;
  }
  return true;
}

bool ByteOutput::flush() {
  std::string_view rest = pending_;
  while (!rest.empty()) {
    const ssize_t written = write(fd_, rest.data(), rest.size());
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0) {
      if (written == 0)
        errno = EIO;  // a descriptor that takes nothing would never drain
      return false;
    }
    // write() may take only part; the loop sends the rest.
    rest.remove_prefix(static_cast<size_t>(written));
  }
  pending_.clear();
  return true;
}
