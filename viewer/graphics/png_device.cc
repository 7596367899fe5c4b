#include "png_device.h"

#include <cstdio>
#include <vector>

#include "file_replace.h"
#include "graphics.h"
#include "png_file.h"

namespace {

class PngDevice : public Device {
 public:
  PngDevice(std::string path, std::unique_ptr<ReplacedFile> file)
      : path_(std::move(path)), file_(std::move(file)) {}

  // There is no one to press a key.
  int wait_key(const Screen&) override { return -1; }

  // A picture that is not written whole leaves PATH as it was.
  bool close(const Screen& screen) override {
    std::string reason;
    std::vector<uint8_t> bytes;
    const bool ok = encode_png(screen, bytes, reason) &&
                    file_->write(bytes.data(), bytes.size(), reason) && file_->commit(reason);
    if (!ok) {
      file_->discard();
      std::fprintf(stderr, "zelto: can not write %s: %s\n", path_.c_str(), reason.c_str());
    }
    return ok;
  }

  // An aborted run leaves no empty or partial picture behind.
  void abort() noexcept override { file_->discard(); }

 private:
  const std::string path_;
  const std::unique_ptr<ReplacedFile> file_;
};

}  // namespace

std::unique_ptr<Device> start_png_device(const std::string& path, const Screen&, int16_t& code) {
  std::string reason;
  std::unique_ptr<ReplacedFile> file = ReplacedFile::open(path, reason);
  if (!file) {
    std::fprintf(stderr, "zelto: can not create %s: %s\n", path.c_str(), reason.c_str());
    code = kGrIoError;
    return nullptr;
  }
  return std::make_unique<PngDevice>(path, std::move(file));
}
