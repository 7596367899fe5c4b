#include "png_device.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "graphics.h"
#include "png_file.h"

namespace {

class PngDevice : public Device {
 public:
  PngDevice(int fd, std::string path, bool ours) : fd_(fd), path_(std::move(path)), ours_(ours) {}
  ~PngDevice() override {
    if (fd_ >= 0)
      ::close(fd_);
  }

  // There is no one to press a key.
  int wait_key(const Screen&) override { return -1; }

  bool close(const Screen& screen) override {
    std::string reason;
    bool ok = write_png(fd_, screen, reason);
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && ok) {
      ok = false;
      reason = std::strerror(errno);
    }
    if (!ok) {
      std::fprintf(stderr, "zelto: can not write %s: %s\n", path_.c_str(), reason.c_str());
      remove_ours();
    }
    return ok;
  }

  // An aborted run leaves no empty or partial picture behind.
  void abort() noexcept override {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
    remove_ours();
  }

 private:
  void remove_ours() noexcept {
    if (ours_) {
      ours_ = false;
      unlink(path_.c_str());
    }
  }

  int fd_;
  const std::string path_;
  bool ours_;  // a regular file that this run created, so this run may remove it
};

}  // namespace

std::unique_ptr<Device> start_png_device(const std::string& path, const Screen&, int16_t& code) {
  // Created exclusively first, to know whether the file is this run's own;
  // an existing file is then truncated like any other output.
  bool created = true;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EEXIST) {
    created = false;
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  }
  if (fd < 0) {
    std::fprintf(stderr, "zelto: can not create %s: %s\n", path.c_str(), std::strerror(errno));
    code = kGrIoError;
    return nullptr;
  }
  struct stat st {};
  bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  return std::make_unique<PngDevice>(fd, path, created && regular);
}
