// The svg device as a module of its own: zelto asks it for its start.
#include "vector_device.h"

extern "C" DeviceStart zelto_svg_device() { return start_svg_device; }
