// What the devices that write the picture to a file share: no display, no
// one to press a key, and PATH replaced by the picture when the graphics
// close, or left as it was.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "graphics/devices/device.h"
#include "file_replace.h"

class FileDevice : public Device {
 public:
  // There is no one to press a key.
  int wait_key(const Screen&) override { return -1; }

  // Writes the picture; one that is not written whole leaves PATH as it was.
  bool close(const Screen& screen, std::string* err) override;

  // An aborted run leaves no empty or partial picture behind.
  void abort() noexcept override { file_->discard(); }

  FileDevice(std::string path, std::unique_ptr<ReplacedFile> file)
      : path_(std::move(path)), file_(std::move(file)) {}

 protected:
  // The file's bytes for the picture on `screen`; on failure false with the
  // reason in *err.
  virtual bool encode(const Screen& screen, std::vector<uint8_t>& bytes, std::string* err) = 0;

 private:
  const std::string path_;
  const std::unique_ptr<ReplacedFile> file_;
};

// Makes PATH ready at once, as ReplacedFile does, without changing what it
// names: a path that can not be written gives nullptr with -12 and the
// reason.
std::unique_ptr<ReplacedFile> open_device_file(const std::string& path, int16_t* code,
                                               std::string* err);
