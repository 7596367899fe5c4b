// The grid as drawn: fewer rows or columns than were read, where the picture
// asks for them or the largest screen can not set them all apart.
//
// A drawn place stands for a block of the grid's places and takes the
// highest value among them, so that no ridge or peak is lost. The blocks are
// spread evenly: of n drawn rows out of N, drawn row i stands for the rows
// from i x N div n up to (i + 1) x N div n, so that each block has N div n
// or one more; the columns are split the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/graph_codes.h"

// The most columns and rows that the largest screen, kLargestScreenSide
// across and three quarters of that down, sets at least a pixel apart: the
// layout's (maxx div columns) / 2 and (maxy div rows) / 2 are then at least 1.
inline constexpr int kMostDrawnColumns = (kLargestScreenSide - 1) / 2;
inline constexpr int kMostDrawnRows = (kLargestScreenSide / 4 * 3 - 1) / 2;

struct DrawnShape {
  int rows = 0;
  int columns = 0;
  bool operator==(const DrawnShape&) const = default;
};

// The shape that a grid of `rows` x `columns` is drawn at: `rows_asked` rows
// (0 for all of them) where the grid has that many, and no more rows or
// columns than the largest screen sets apart.
DrawnShape drawn_shape(int rows, int columns, int rows_asked);

// The first of the `whole` places that drawn place i of `drawn` stands for
// (drawn <= whole); place `drawn` gives `whole`.
constexpr size_t block_start(size_t i, size_t drawn, size_t whole) { return i * whole / drawn; }

// Reduces `values` (rows x columns, row-major) to `out` (out_rows x
// out_columns, each at most the grid's and at least 1): each place of `out`
// the highest value of its block. A place that holds no value (not a number)
// counts for nothing; a block of such places alone gives not a number. The
// rows of `out` are shared among up to `threads` threads.
void reduce_grid(const float* values, size_t rows, size_t columns, float* out, size_t out_rows,
                 size_t out_columns, unsigned threads);

// reduce_grid with `out` the first out_rows x out_columns places of `values`
// itself, the values after them left as they fall: a grid whose values are
// not needed once reduced is reduced without a second grid's memory beside
// it, only a buffer for the few drawn rows whose blocks lie among the
// drawn grid's own places.
void reduce_grid_in_place(float* values, size_t rows, size_t columns, size_t out_rows,
                          size_t out_columns, unsigned threads);

// The drawn row of a block of `count` consecutive rows (at least 1) of
// `columns` values from `rows`, as reduce_grid takes it: `band`, room for
// `columns` values, takes the block's highest value in each column, and
// out[j] the highest of band[first[j]] up to band[first[j + 1]], for j below
// out_columns.
void reduce_block(const float* rows, size_t count, size_t columns, const size_t* first,
                  size_t out_columns, float* band, float* out);

// Where each of `drawn` columns' blocks begins among `whole`, and at the end
// `whole`: drawn + 1 places.
std::vector<size_t> block_starts(size_t drawn, size_t whole);

// Multiplies each of the `count` values by `height`, the profiles' height
// relative to the picture's own.
void scale_heights(float* values, size_t count, float height, unsigned threads);
