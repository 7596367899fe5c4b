// Files for the readers' tests: bytes put in a temporary file, or fed
// through a pipe as standard input would bring them.
#pragma once

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "file_bytes.h"
#include "raster_source.h"

// A temporary file that holds the bytes, removed when it goes.
class TempFile {
 public:
  explicit TempFile(const std::string& bytes, const char* suffix = "") {
    std::string name = std::string("/tmp/zelto-formats-XXXXXX") + suffix;
    const int fd = ::mkstemps(name.data(), static_cast<int>(std::string(suffix).size()));
    if (fd >= 0) {
      for (size_t done = 0; done < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      ::close(fd);
      path_ = name;
    }
  }
  ~TempFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }
  int open() const { return ::open(path_.c_str(), O_RDONLY | O_CLOEXEC); }

 private:
  std::string path_;
};

// A pipe whose reading end gives the bytes and then its end, written by a
// thread of its own so that any amount fits.
class PipeFeed {
 public:
  explicit PipeFeed(std::string bytes) : bytes_(std::move(bytes)) {
    // A reader that stops early leaves the writer a broken pipe, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    int ends[2] = {-1, -1};
    if (::pipe(ends) != 0) return;
    read_end_ = ends[0];
    writer_ = std::thread([this, fd = ends[1]] {
      for (size_t done = 0; done < bytes_.size();) {
        ssize_t n = ::write(fd, bytes_.data() + done, bytes_.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      ::close(fd);
    });
  }
  ~PipeFeed() {
    if (read_end_ >= 0) ::close(read_end_);
    if (writer_.joinable()) writer_.join();
  }
  PipeFeed(const PipeFeed&) = delete;
  PipeFeed& operator=(const PipeFeed&) = delete;
  int fd() const { return read_end_; }

 private:
  std::string bytes_;
  int read_end_ = -1;
  std::thread writer_;
};

// What a reader made of a file's bytes held in memory: its shape and every
// value (-7 where read_rows left one unwritten), or why not.
struct ReadRaster {
  bool ok = false;
  int rows = 0, columns = 0;
  std::vector<float> values;
  std::string err;
};

inline ReadRaster read_raster(std::unique_ptr<RasterSource> (*from_bytes)(FileBytes, std::string*),
                              const std::string& bytes) {
  ReadRaster r;
  std::unique_ptr<RasterSource> source = from_bytes(FileBytes(bytes), &r.err);
  if (!source) return r;
  r.rows = source->rows();
  r.columns = source->columns();
  r.values.assign(static_cast<size_t>(r.rows) * r.columns, -7.0f);
  r.ok = source->read_rows(0, r.rows, r.values.data(), &r.err);
  return r;
}
