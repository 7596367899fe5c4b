// Buffered output of bytes to a file descriptor, each write checked.
#pragma once

#include <string>
#include <string_view>

class ByteOutput {
 public:
  // Line-buffered output hands each line to the descriptor as its line feed
  // arrives; otherwise the bytes go out whenever the buffer fills.
  ByteOutput(int fd, bool line_buffered);

  // Each returns false once a write has failed, with errno telling why; the
  // bytes that the descriptor took before the failure stay there.
  bool put(std::string_view bytes);
  bool flush();

 private:
  static constexpr size_t kCapacity = 64 * 1024;

  int fd_;
  bool line_buffered_;
  std::string pending_;
};
