// A file's bytes, whole, for the readers that look at them in any order: a
// regular file mapped into memory, anything else (a pipe) read to its end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class FileBytes {
 public:
  FileBytes() = default;
  // Bytes already in memory, held here.
  explicit FileBytes(std::string bytes) : held_(std::move(bytes)) {}
  FileBytes(FileBytes&& other) noexcept;
  FileBytes& operator=(FileBytes&& other) noexcept;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes();

  const unsigned char* data() const {
    return map_ ? static_cast<const unsigned char*>(map_)
                : reinterpret_cast<const unsigned char*>(held_.data());
  }
  size_t size() const { return map_ ? map_size_ : held_.size(); }
  std::string_view view() const {
    return std::string_view(reinterpret_cast<const char*>(data()), size());
  }
  bool mapped() const { return map_ != nullptr; }
  // Done with [offset, offset + n) of a mapping: its pages leave this
  // process's memory (the page cache keeps them), so that reading a large
  // file does not hold it twice, mapped and converted. Nothing for bytes
  // held; a later look at the range maps the pages again.
  void done_with(size_t offset, size_t n) const;

  // Maps `size` bytes of fd from its start, read-only and private, and
  // advises the kernel to read them ahead. false with errno's reason.
  bool map(int fd, size_t size, std::string* err);

 private:
  void release();

  void* map_ = nullptr;
  size_t map_size_ = 0;
  std::string held_;
};

// The whole file: a regular one mapped from offset 0, whatever has been read
// of it; anything else read from where it stands to its end, after `head`,
// the bytes already taken from it. false with the reason in *err.
bool take_file_bytes(int fd, const std::string& head, FileBytes* out, std::string* err);

// The whole file of a format that holds one band, as take_file_bytes takes
// it, once any band but the first (0 or 1) has been refused; every reason
// begins with `format` ("NumPy array: ").
bool take_one_band_file(std::string_view format, int fd, const std::string& head, int band,
                        FileBytes* out, std::string* err);
