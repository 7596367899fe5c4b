// The svg:PATH and pdf:PATH devices: no display, the picture goes to PATH as
// vectors when the graphics close, drawn from the operations in the order
// the screen got them (the SVG written directly, the PDF by cairo), on a
// page the screen's size (pixels for SVG, one point a pixel for PDF).
#pragma once

#include "graphics/devices/device.h"

// Make PATH, the setup's argument, ready at once, as ReplacedFile does,
// without changing what it names: a path that can not be written fails
// initgraph with -12 and the reason.
std::unique_ptr<Device> start_svg_device(const DeviceSetup& setup, int16_t* code, std::string* err);
std::unique_ptr<Device> start_pdf_device(const DeviceSetup& setup, int16_t* code, std::string* err);
