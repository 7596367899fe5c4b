// The devices of this program: the one list that detection, ZELTO_DEVICE
// and initgraph read. A new device is a line here and files of its own:
// NAME_device.{h,cc} with its start; for one that lives in a module, a
// folder of its own (window/, terminal/, vector/) whose CMakeLists.txt
// builds it with device_library and device_module, its start exported from
// NAME_module.cc, and its name in the list of device modules in
// CMakeLists.txt.
#include "device.h"

#include "device_modules.h"
#include "graphics/devices/png/png_device.h"

namespace {

const DeviceEntry kDevices[] = {
    {.name = "window", .driver = 1, .present = display_present, .start = kInItsModule},
    {.name = "terminal", .driver = 2, .present = terminal_present, .start = kInItsModule},
    {.name = "png", .driver = 3, .takes_path = true, .start = start_png_device},
    {.name = "svg", .driver = 4, .takes_path = true, .start = kInItsModule},
    {.name = "pdf", .driver = 5, .takes_path = true, .start = kInItsModule},
};

}  // namespace

std::span<const DeviceEntry> device_table() { return kDevices; }

std::unique_ptr<Device> start_device(const DeviceEntry& entry, const DeviceSetup& setup,
                                     int16_t* code, std::string* err) {
  if (entry.start != kInItsModule)
    return entry.start(setup, code, err);
  return start_module_device(entry.name, setup, code, err);
}
