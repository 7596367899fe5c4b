// The seam between the graphics operations and the devices that show or
// write the in-memory screen. The operations draw into the screen and tell
// the open device; a device never draws by itself.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "screen.h"

class Device {
 public:
  virtual ~Device() = default;
  // After clearviewport and every fillpoly: a live device updates its view.
  virtual void changed(const Screen&) {}
  // One key, or -1 at once where nothing can give one.
  virtual int wait_key(const Screen& screen) = 0;
  // Gives the display back, delivering the picture where the device does;
  // false after reporting a failure on standard error.
  virtual bool close(const Screen& screen) = 0;
  // Gives the display back without any output, for a process that is ending.
  // Called from signal handlers, so only async-signal-safe calls; it may be
  // called again after it, or in the middle of close().
  virtual void abort() noexcept = 0;
};

// Starts a device for `screen`, which outlives it. `argument` is what
// followed the device's name and a colon. On failure returns nullptr with
// the code in `code` (-2 when the device can not start here).
using DeviceStart = std::unique_ptr<Device> (*)(const std::string& argument,
                                                const Screen& screen, int16_t& code);

struct DeviceEntry {
  const char* name;   // as ZELTO_DEVICE names it, before any colon
  int16_t driver;     // what initgraph gives back as the driver
  DeviceStart start;  // nullptr where this program is built without it
};

// Every device the library knows of, built or not.
std::span<const DeviceEntry> device_table();

// The entry of that name, or nullptr.
const DeviceEntry* find_device(std::string_view name);
