#include "file_device.h"

std::optional<Reason> FileDevice::close(const Screen& screen) {
  std::string reason;
  std::vector<uint8_t> bytes;
  const bool ok = encode(screen, bytes, reason) &&
                  file_->write(bytes.data(), bytes.size(), reason) && file_->commit(reason);
  if (!ok) {
    file_->discard();
    return "can not write " + path_ + ": " + reason;
  }
  return std::nullopt;
}

std::unique_ptr<ReplacedFile> open_device_file(const std::string& path, int16_t& code,
                                               Reason& reason) {
  std::string why;
  std::unique_ptr<ReplacedFile> file = ReplacedFile::open(path, why);
  if (!file) {
    reason = "can not create " + path + ": " + why;
    code = kGrIoError;
  }
  return file;
}
