// Rasterising onto the in-memory screen: pure functions of their arguments.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/screen.h"

// A one-pixel line from (x0, y0) to (x1, y1), both ends included, clipped to
// the viewport. Coordinates are in screen pixels and may lie anywhere in the
// 32-bit range; the pixels drawn do not depend on the clipping.
void draw_line(Screen& screen, const Viewport& clip, int x0, int y0, int x1, int y1,
               uint8_t colour);

// fillpoly's picture: the interior of the closed polygon of n (x, y) pairs,
// relative to the viewport's top left, filled with the pattern, then its
// outline drawn on top in the outline colour, all clipped to the viewport.
void fill_polygon(Screen& screen, const Viewport& clip, size_t n, const int16_t* points,
                  const FillStyle& style, uint8_t outline_colour);
