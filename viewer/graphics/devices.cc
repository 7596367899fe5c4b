// The devices of this program. A new device is a file of its own and one
// line here.
#include "device.h"

#include "png_device.h"
#include "terminal_device.h"
#include "window_device.h"

namespace {

const DeviceEntry kDevices[] = {
    {"window", 1, start_window_device},
    {"terminal", 2, start_terminal_device},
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
