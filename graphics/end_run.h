// The one way out of the process while the screen is open, for a failure
// that leaves no picture to wait for. Apart from the rest of the device seam
// so that code that also sees Xlib, whose own Screen clashes with ours, can
// name it.
#pragma once

#include <string_view>

// Gives the display back as graph_abort does, the device out of the signal
// handlers' reach first; prints `reason` on standard error after the
// program's name and ends the process with status 1. Safe to call from
// inside a device's own calls.
[[noreturn]] void end_run(std::string_view reason);
