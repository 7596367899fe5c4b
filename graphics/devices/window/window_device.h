// The window device: the screen in an SDL window on the desktop, shown
// whole (magnified by the largest whole factor that fits, or reduced by area
// averaging where it is larger than the desktop), zoomed and panned with the
// mouse, with the key wait taking a key from the window or from the terminal.
#pragma once

#include "graphics/devices/device.h"

// Starts where a display server is reachable (X11, or Wayland when only it
// is named); elsewhere nullptr with -2, having printed nothing.
std::unique_ptr<Device> start_window_device(const DeviceSetup& setup, int16_t* code,
                                            std::string* err);
