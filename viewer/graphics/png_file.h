// Screens as PNG files: indexed colour, in the 16-colour palette's colours.
#pragma once

#include <string>

#include "screen.h"

// Writes the screen as a PNG to the open file `fd`, from where it stands:
// four bits a pixel with the whole palette, so that each pixel's value in the
// file is its colour number, or one bit a pixel with just its colours where
// the screen has two colours at most.
// On failure returns false with the reason in `reason` (the system's, for a
// failed write).
bool write_png(int fd, const Screen& screen, std::string& reason);
