// The svg device: the SVG written directly, with no library under it, so
// that its module loads none.
#include <new>

#include "recording_device.h"
#include "svg_canvas.h"
#include "vector_device.h"
#include "vector_draw.h"

namespace {

class SvgDevice : public RecordingDevice {
 public:
  using RecordingDevice::RecordingDevice;

 private:
  // Written directly, the paths in their shortest form: cairo's SVG surface
  // prints every coordinate in full, absolute, and takes most of the run
  // doing it.
  bool draw_file(const Screen& screen, std::vector<uint8_t>& bytes, std::string* err) override {
    try {
      std::string text;
      SvgCanvas canvas(text, screen.width, screen.height);
      draw_record(canvas, record(), screen.width, screen.height, {lines(), &screen});
      canvas.finish();
      bytes.assign(text.begin(), text.end());
    } catch (const std::bad_alloc&) {
      *err = "out of memory";
      return false;
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<Device> start_svg_device(const DeviceSetup& setup, int16_t* code, std::string* err) {
  return start_recording_device<SvgDevice>(setup, code, err);
}
