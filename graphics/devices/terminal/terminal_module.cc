// The terminal device as a module of its own: zelto asks it for its start.
#include "terminal_device.h"

extern "C" DeviceStart zelto_terminal_device() { return start_terminal_device; }
