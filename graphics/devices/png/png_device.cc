/*
 * Delivers the screen as a PNG file, with PngDevice supplying the encoding and leaving the rest to
 * FileDevice.
 */
#include "png_device.h"

#include "graphics/devices/shared/file_device.h"
#include "graphics/devices/shared/png_file.h"

namespace {

class PngDevice : public FileDevice {
 public:
  using FileDevice::FileDevice;

 private:
  bool encode(const Screen& screen, std::vector<uint8_t>& bytes, std::string* err) override {
    return encode_png(screen, bytes, err);
  }
};

}  // namespace

std::unique_ptr<Device> start_png_device(const DeviceSetup& setup, int16_t* code,
                                         std::string* err) {
  // The file comes before the device, which then owns it, so a failed open leaves no device
  // behind.
  std::unique_ptr<ReplacedFile> file = open_device_file(setup.argument, code, err);
  if (!file)
    return nullptr;
  return std::make_unique<PngDevice>(setup.argument, std::move(file));
}
