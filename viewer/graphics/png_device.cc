#include "png_device.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "png_file.h"

namespace {

class PngDevice : public Device {
 public:
  PngDevice(int fd, std::string path, bool regular, bool ours)
      : fd_(fd), path_(std::move(path)), regular_(regular), ours_(ours) {}
  ~PngDevice() override {
    if (fd_ >= 0)
      ::close(fd_);
  }

  // There is no one to press a key.
  int wait_key(const Screen&) override { return -1; }

  std::optional<Reason> close(const Screen& screen) override {
    std::string reason;
    bool ok = write_png(fd_, screen, reason);
    if (regular_) {
      // The picture went over what the file held: what is left beyond it goes.
      if (ok) {
        const off_t end = lseek(fd_, 0, SEEK_CUR);
        if (end < 0 || ftruncate(fd_, end) != 0) {
          ok = false;
          reason = std::strerror(errno);
        }
      }
      // A picture not written whole leaves the user's file empty, as a
      // truncating open would have, never half old and half new.
      if (!ok && !ours_)
        (void)!ftruncate(fd_, 0);
    }
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && ok) {
      ok = false;
      reason = std::strerror(errno);
    }
    if (!ok) {
      remove_ours();
      return "can not write " + path_ + ": " + reason;
    }
    return std::nullopt;
  }

  // An aborted run leaves no empty or partial picture behind: a file of its
  // own goes, and a file that was there keeps what it held.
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
  const bool regular_;  // a regular file, whose length the picture sets
  bool ours_;  // a regular file that this run created, so this run may remove it
};

}  // namespace

std::unique_ptr<Device> start_png_device(const DeviceSetup& setup, int16_t& code,
                                         Reason& reason) {
  const std::string& path = setup.argument;
  // Created exclusively first, to know whether the file is this run's own.
  // An existing file is opened as it is, not truncated: the picture is
  // written over it at the close, which then cuts it to the picture's
  // length. So an interrupted run leaves the old picture, and no time goes
  // on freeing the file's blocks only to take them again.
  bool created = true;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EEXIST) {
    created = false;
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  }
  if (fd < 0) {
    reason = "can not create " + path + ": " + std::strerror(errno);
    code = kGrIoError;
    return nullptr;
  }
  struct stat st {};
  bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  return std::make_unique<PngDevice>(fd, path, regular, created && regular);
}
