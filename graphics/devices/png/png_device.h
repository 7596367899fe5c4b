// The png:PATH device: no display, the screen goes to a PNG file when the
// graphics close.
#pragma once

#include "graphics/devices/device.h"

// Makes PATH, the setup's argument, ready at once, as ReplacedFile does,
// without changing what it names: a path that can not be written fails
// initgraph with -12 and the reason.
std::unique_ptr<Device> start_png_device(const DeviceSetup& setup, int16_t* code,
                                         std::string* err);
