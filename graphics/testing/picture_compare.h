// Comparing a picture rendered from a vector file with the screen it was
// drawn from: what a test needs to say that the two show the same. Not part
// of the programs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "graphics/screen.h"

// Of the colour numbers `choices`, the one whose palette colour is nearest
// to 0xRRGGBB `rgb`: a threshold between the colours a picture can hold,
// for the smoothed edges of a rendered one.
uint8_t nearest_colour(uint32_t rgb, std::span<const uint8_t> choices);

struct Agreement {
  double same = 0;  // the fraction of pixels of the same colour in both
  size_t far = 0;   // pixels that differ and are not near a line in both
};

// How far `got` agrees with `expected`, both with their lines in
// `line_colour`: a line rendered from a vector may land on the pixels beside
// the raster's, so a pixel that differs is near a line when both pictures
// have a pixel of the line colour among it and its eight neighbours; a line
// missing from either, or standing alone, is far. Pictures of different
// sizes agree nowhere.
Agreement compare_pictures(const Screen& expected, const Screen& got, uint8_t line_colour);
