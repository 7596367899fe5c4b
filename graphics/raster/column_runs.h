// The pixels a row profile covers, as one run of scanlines per column.
//
// Pixel (X, Y), its centre at the integer point, is inside a polygon by the
// even-odd rule when an odd number of the edges crossing scanline Y (those
// with min(ya, yb) <= Y < max(ya, yb)) cross it at or left of X. Every
// column of a row profile (see profile_fill.h) is then covered by a single
// run of scanlines, and these are the runs, worked out column by column with
// no crossings to sort. The column fill writes them; anything that wants to
// know which rows cover a column can read them.
#pragma once

#include <cstddef>
#include <cstdint>

// Columns [from, to) of a viewport, relative to its left; none when
// from >= to.
struct ColumnSpan {
  int32_t from;
  int32_t to;
};

// The columns, of a viewport `columns` wide, that the row profile of n points
// (relative to the viewport's top left) may cover: those from the x of its
// first profile vertex up to, not including, the x of its last. No other
// column has a pixel inside.
ColumnSpan profile_columns(size_t n, const int16_t* points, int32_t columns);

// The run of each column X of `span`, which lies within profile_columns'
// span: the scanlines from top[X - span.from] to bottom[X - span.from] - 1,
// relative to the viewport's top and cut to a viewport `rows` tall (at most
// 32767), none when the two are equal. Nothing else is written.
void profile_column_runs(size_t n, const int16_t* points, ColumnSpan span, int32_t rows,
                         int16_t* top, int16_t* bottom);
