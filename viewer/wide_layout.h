// The surface's layout on a screen of any size: the rule of lay_out_surface
// in 64-bit integers, for the larger screens a zoomed view is laid out on,
// whose coordinates pass 32767. Where lay_out_surface's quantities fit in
// 16 bits without wrapping, these are the same numbers.
#pragma once

#include <cstdint>

struct WideLayout {
  int64_t shift = 0;  // height unit in pixels; also the first baseline's y
  int64_t stepx = 0;  // pixels between neighbouring columns
  int64_t stepy = 0;  // how far each row lies right of and below the last
};

// The sizes for a screen whose largest coordinates are maxx and maxy (at
// least 0), a grid of `rows` and `columns` (both at least 1), and scale = 1 /
// answer. A quantity with no 64-bit integer gives 0, as trunc16 does.
WideLayout lay_out_wide(int64_t maxx, int64_t maxy, int rows, int columns, float scale);

// Whether the first picture's every coordinate, laid out on a screen of
// maxx, maxy, stands within 16 bits unwrapped, its heights at most
// `top_value` times the height unit, and the scale a positive number: then
// the picture of a larger screen shows it at a finer resolution.
bool lays_out_unwrapped(int16_t maxx, int16_t maxy, int rows, int columns, float scale,
                        float top_value);
