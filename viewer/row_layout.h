// Laying out the surface: the picture's sizes and each row's polygon.
//
// Every screen quantity is a 16-bit signed integer and its sums, differences
// and products wrap modulo 2^16, so a picture far larger than the screen
// wraps just as the old program's did.
#pragma once

#include <cstddef>
#include <cstdint>

// Truncates toward zero through a 64-bit integer and keeps the low 16 bits.
// A value with no 64-bit integer (|v| >= 2^63, or not a number) gives what
// the floating-point unit gives with its traps off, the integer indefinite
// 0x8000000000000000, whose low 16 bits are 0.
int16_t trunc16(long double v);

// Wraps an integer onto 16 bits, two's complement.
constexpr int16_t wrap16(int64_t v) { return static_cast<int16_t>(v); }

struct SurfaceLayout {
  int16_t shift = 0;  // height unit in pixels; also the first baseline's y
  int16_t stepx = 0;  // pixels between neighbouring columns
  int16_t stepy = 0;  // how far each row lies right of and below the last
};

// The sizes for a screen whose largest coordinates are maxx and maxy, a grid
// of dim1 rows and dim2 columns (both at least 1), and scale = 1 / answer.
SurfaceLayout lay_out_surface(int16_t maxx, int16_t maxy, int16_t dim1, int16_t dim2,
                              float scale);

// Whether every quantity of lay_out_surface has a 64-bit integer before it
// is cut to 16 bits, on any screen whose largest coordinate is at most
// largest, for any grid: false when scale is zero, not finite, or so small
// that a quotient reaches 2^63.
bool layout_is_defined(float scale, int16_t largest);

// The dim2 + 2 points (x, y pairs) of row y1's polygon into points: the left
// end of the baseline, one vertex per column from row_values (the row's
// normalised values), and the right end of the baseline.
void lay_out_row(const SurfaceLayout& layout, int16_t y1, const float* row_values,
                 int16_t dim2, int16_t* points);

// Where lay_out_row's `points` (of the same row) lay before the heights
// were cut to whole pixels: each vertex's height, value times the height
// unit, taken whole rather than truncated, so each y is its point's less
// the part the truncation dropped; the x's and the baseline's ends are
// whole already. Each pair is within a pixel of its point, however far the
// point wrapped. dim2 + 2 pairs into exact.
void lay_out_row_exact(const SurfaceLayout& layout, const float* row_values, int16_t dim2,
                       const int16_t* points, double* exact);
