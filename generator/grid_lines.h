// The lines of a grid file as riplo writes them, and riplo's values, for
// riplo and for the tools that make its grid at other sizes.
#pragma once

#include <string>

// x and y run from 0 to 1.75 pi, both in single precision.
constexpr float kRippleSpan = 1.75f * 3.1415927f;

// sin(x * y) as riplo takes it: two floats multiply exactly in double
// precision, and the sine is rounded to single precision once, from a double.
float ripple_value(float x, float y);

// The header: the number of columns, then of rows, each right-justified in
// 11 places with a blank between, and CR LF.
std::string header_line(long columns, long rows);

// A value: its exponent form right-justified in 15 places, and CR LF.
std::string value_line(float value);

// What follows the last value.
constexpr char kTrailer[] = "Stop - Program terminated.\r\n\r\n";
