// A block's text, as the block reader cuts it off a file.
//
// A std::string grows only by filling its new room, and a read then writes
// over the fill: for a grid of gigabytes the filling costs a good part of
// the reading. This one hands out room that a read fills itself.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

class BlockText {
 public:
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const char* data() const { return data_.get(); }
  char operator[](size_t i) const { return data_[i]; }
  operator std::string_view() const { return {data_.get(), size_}; }

  // Room for at least n bytes in all; throws std::bad_alloc when there is none.
  void reserve(size_t n) {
    if (n <= capacity_)
      return;
    std::unique_ptr<char[]> more(new char[n]);
    if (size_ > 0)
      std::memcpy(more.get(), data_.get(), size_);
    data_ = std::move(more);
    capacity_ = n;
  }
  // Room for n bytes after the text, left as it is for a read to fill;
  // grow(k) then takes the first k of them into the text.
  char* room(size_t n) {
    if (n > capacity_ - size_)
      reserve(std::max(size_ + n, 2 * capacity_));
    return data_.get() + size_;
  }
  void grow(size_t k) { size_ += k; }
  // Keeps the first n bytes, n <= size().
  void cut(size_t n) { size_ = n; }
  void clear() { size_ = 0; }
  // The text of `from` after its first `at` bytes, in place of this one's.
  void assign_tail(const BlockText& from, size_t at) {
    size_ = 0;
    const size_t n = from.size_ - at;
    if (n > 0)
      std::memcpy(room(n), from.data_.get() + at, n);
    size_ = n;
  }
  void swap(BlockText& other) noexcept {
    data_.swap(other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

 private:
  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};
