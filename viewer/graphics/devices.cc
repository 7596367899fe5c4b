// The devices of this program. A new device is a file of its own (or a
// module, for one that needs large libraries) and one line here.
#include "device.h"

#include "device_modules.h"
#include "png_device.h"

namespace {

std::unique_ptr<Device> start_window(const std::string& argument, const Screen& screen,
                                     int16_t& code) {
  return start_module_device("window", zelto_window_device, argument, screen, code);
}

std::unique_ptr<Device> start_terminal(const std::string& argument, const Screen& screen,
                                       int16_t& code) {
  return start_module_device("terminal", zelto_terminal_device, argument, screen, code);
}

const DeviceEntry kDevices[] = {
    {"window", 1, start_window},
    {"terminal", 2, start_terminal},
    {"png", 3, start_png_device},
};

}  // namespace

std::span<const DeviceEntry> device_table() { return kDevices; }

const DeviceEntry* find_device(std::string_view name) {
  for (const DeviceEntry& entry : kDevices)
    if (name == entry.name)
      return &entry;
  return nullptr;
}
