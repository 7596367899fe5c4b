// For the reader's tests: a regular file in memory holding a text, so that
// the text goes through a file's own reads, carriage returns and all.
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

class MemoryFile {
 public:
  explicit MemoryFile(const std::string& text) : fd_(memfd_create("grid", 0)) {
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(write(fd_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    lseek(fd_, 0, SEEK_SET);
  }
  ~MemoryFile() { close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};
