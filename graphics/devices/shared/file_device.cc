/*
 * Encodes the screen and puts the bytes at the path through ReplacedFile, naming the path in the
 * reason when a step fails.
 */
#include "file_device.h"

bool FileDevice::close(const Screen& screen, std::string* err) {
  std::string reason;
  std::vector<uint8_t> bytes;
  // Stops at the first failure, so a picture that fails to encode writes nothing.
  const bool ok = encode(screen, bytes, &reason) &&
                  file_->write(bytes.data(), bytes.size(), &reason) && file_->commit(&reason);
  if (!ok) {
    file_->discard();
    *err = "can not write " + path_ + ": " + reason;
  }
  return ok;
}

std::unique_ptr<ReplacedFile> open_device_file(const std::string& path, int16_t* code,
                                               std::string* err) {
  std::string why;
  std::unique_ptr<ReplacedFile> file = ReplacedFile::open(path, &why);
  if (!file) {
    *err = "can not create " + path + ": " + why;
    *code = kGrIoError;
  }
  return file;
}
