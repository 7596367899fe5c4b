/*
 * Gets a file's bytes into one contiguous block, by mapping a regular file or by reading any other
 * descriptor to its end. take_one_band_file checks the band and calls take_file_bytes, which ends
 * either in FileBytes::map or in a FileBytes built from a string. A non-null map_ owns its
 * mapping, and a move leaves null behind, so that each mapping is unmapped once.
 */
#include "file_bytes.h"

#include <cerrno>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

FileBytes::FileBytes(FileBytes&& other) noexcept
    : map_(std::exchange(other.map_, nullptr)),
      map_size_(std::exchange(other.map_size_, 0)),
      held_(std::move(other.held_)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  if (this != &other) {
    // The old mapping goes first: overwriting map_ would lose the only pointer to unmap it by.
    release();
    map_ = std::exchange(other.map_, nullptr);
    map_size_ = std::exchange(other.map_size_, 0);
    held_ = std::move(other.held_);
  }
  return *this;
}

FileBytes::~FileBytes() { release(); }

void FileBytes::release() {
  if (map_) ::munmap(map_, map_size_);
  map_ = nullptr;
  map_size_ = 0;
}

bool FileBytes::map(int fd, size_t size, std::string* err) {
  // Whatever was held is dropped before the attempt, so a failed map leaves the object empty.
  release();
  held_.clear();
  if (size == 0) return true;  // nothing to map; an empty file holds nothing
  void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (p == MAP_FAILED) {
    *err = std::strerror(errno);
    return false;
  }
  // Each reader thread goes through its part in order; have the kernel read
  // the whole file in meanwhile. Advice only: a refusal changes nothing.
  ::madvise(p, size, MADV_SEQUENTIAL);
  ::madvise(p, size, MADV_WILLNEED);
  map_ = p;
  map_size_ = size;
  return true;
}

bool take_file_bytes(int fd, const std::string& head, FileBytes* out, std::string* err) {
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    *err = std::strerror(errno);
    return false;
  }
  if (S_ISREG(st.st_mode)) return out->map(fd, static_cast<size_t>(st.st_size), err);
  std::string bytes = head;
  size_t have = bytes.size();
  for (;;) {
    // At least 65536 bytes are free before each read, and a longer buffer doubles: after a head of
    // 4 bytes it is 65540 long, and once that is full, 131080.
    if (bytes.size() - have < 65536) bytes.resize(have + std::max<size_t>(65536, have));
    ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *err = std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  bytes.resize(have);
  *out = FileBytes(std::move(bytes));
  return true;
}

void FileBytes::done_with(size_t offset, size_t n) const {
  if (!map_ || n == 0) return;
  // Only the pages wholly inside the range: a page shared with a neighbour
  // may still be wanted by another thread.
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t base = reinterpret_cast<uintptr_t>(map_);
  // The start rounds up and the end down: with pages of 4096, offset 100 and n 10000 give up bytes
  // 4096 to 8191, while n 1000 puts end below begin and gives up nothing.
  const uintptr_t begin = (base + offset + page - 1) / page * page;
  const uintptr_t end = (base + offset + n) / page * page;
  if (end > begin)
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);  // advice: may fail
}

bool take_one_band_file(std::string_view format, int fd, const std::string& head, int band,
                        FileBytes* out, std::string* err) {
  // Tested before the descriptor is touched, so that a refused band takes nothing from a pipe.
  if (band > 1 || band < 0) {
    *err = std::string(format) + "it has one band, not band " + std::to_string(band);
    return false;
  }
  if (!take_file_bytes(fd, head, out, err)) {
    *err = std::string(format) + "can not be read: " + *err;
    return false;
  }
  return true;
}
