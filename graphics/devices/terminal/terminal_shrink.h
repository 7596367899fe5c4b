// Shrinking a picture of thin lines for a coarse grid of dots (the symbols
// of a terminal) without losing its lines: averaging would turn a line one
// pixel wide into a grey that the symbols can not show.
#pragma once

#include <cstdint>

#include "graphics/screen.h"

// The colour's lightness as the eye sees it, in thousandths of a palette
// step (0 for black).
int colour_lightness(uint8_t colour);

// `screen` shrunk to width x height (each from 1 to the screen's own), each
// pixel the lightest colour among the screen pixels it covers.
Screen shrink_keeping_lines(const Screen& screen, int width, int height);
