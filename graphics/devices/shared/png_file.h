// Screens as PNG files: indexed colour, in the 16-colour palette's colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/screen.h"

// The screen as the bytes of a PNG: four bits a pixel with the whole
// palette, so that each pixel's value in the file is its colour number, or
// one bit a pixel with just its colours where the screen has two colours at
// most. On failure (no memory) returns false with the reason in *err.
bool encode_png(const Screen& screen, std::vector<uint8_t>& bytes, std::string* err);

// Writes the screen as a PNG to the open file `fd`, from where it stands, as
// write_all does. On failure returns false with the reason in *err (the
// system's, for a failed write).
bool write_png(int fd, const Screen& screen, std::string* err);
