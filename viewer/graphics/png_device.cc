#include "png_device.h"

#include <vector>

#include "file_replace.h"
#include "png_file.h"

namespace {

class PngDevice : public Device {
 public:
  PngDevice(std::string path, std::unique_ptr<ReplacedFile> file)
      : path_(std::move(path)), file_(std::move(file)) {}

  // There is no one to press a key.
  int wait_key(const Screen&) override { return -1; }

  // A picture that is not written whole leaves PATH as it was.
  std::optional<Reason> close(const Screen& screen) override {
    std::string reason;
    std::vector<uint8_t> bytes;
    const bool ok = encode_png(screen, bytes, reason) &&
                    file_->write(bytes.data(), bytes.size(), reason) && file_->commit(reason);
    if (!ok) {
      file_->discard();
      return "can not write " + path_ + ": " + reason;
    }
    return std::nullopt;
  }

  // An aborted run leaves no empty or partial picture behind.
  void abort() noexcept override { file_->discard(); }

 private:
  const std::string path_;
  const std::unique_ptr<ReplacedFile> file_;
};

}  // namespace

std::unique_ptr<Device> start_png_device(const DeviceSetup& setup, int16_t& code,
                                         Reason& reason) {
  const std::string& path = setup.argument;
  std::string why;
  std::unique_ptr<ReplacedFile> file = ReplacedFile::open(path, why);
  if (!file) {
    reason = "can not create " + path + ": " + why;
    code = kGrIoError;
    return nullptr;
  }
  return std::make_unique<PngDevice>(path, std::move(file));
}
