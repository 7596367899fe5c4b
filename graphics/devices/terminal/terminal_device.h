// The terminal device: the screen shown on the controlling terminal itself,
// on its alternate screen, by libchafa in the best form the terminal has
// (kitty or sixel graphics, else coloured braille symbols, drawn again by
// the program's surface source for the terminal's own dots where there is
// one), and the terminal given back as it was when the graphics close.
#pragma once

#include "graphics/devices/device.h"

// Opens /dev/tty, saves its settings, switches to the alternate screen with
// the cursor hidden and takes the keys one at a time without echo or signal
// keys. Without a controlling terminal, or with a TERM that is unset, empty
// or "dumb": nullptr with -2 and the reason. While the picture is shown,
// Shift+Alt+F9 saves it as zelto-NNN.png in the current directory and says
// so in the terminal's title, which is given back as it was at the end.
std::unique_ptr<Device> start_terminal_device(const DeviceSetup& setup, int16_t* code,
                                              std::string* err);
