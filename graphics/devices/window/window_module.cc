// The window device as a module of its own: zelto asks it for its start.
#include "window_device.h"

extern "C" DeviceStart zelto_window_device() { return start_window_device; }
