// The pdf device as a module of its own: zelto asks it for its start.
#include "vector_device.h"

extern "C" DeviceStart zelto_pdf_device() { return start_pdf_device; }
