// The grid seen from any angle: resampled along rows that run across the
// turned line of sight, so that the turned surface is drawn as ever, from
// its first row to its last. Quarter turns are grid_turn's exact
// exchanges; this is for the angles between them.
#pragma once

#include "grid_turn.h"

// An angle in degrees brought to [0, 360), and split into the side whose
// quarter it lies in and the degrees past that side, toward the next one
// in the order of Side (from the south to the east, ...). `degrees` is
// finite.
struct Turn {
  Side side = Side::kSouth;
  double past = 0;  // [0, 90)
};
Turn turn_of(double degrees);

// Where the turned grid's places stand on the grid: place (i, j) of the
// turned grid is the grid's point at row origin_row + i * row_down + j *
// column_down and column origin_column + i * row_across + j *
// column_across, in the grid's own rows and columns.
struct Rotation {
  int rows = 0;  // of the turned grid
  int columns = 0;
  double origin_row = 0, origin_column = 0;
  double row_down = 0, row_across = 0;        // a turned row further, nearer the viewer
  double column_down = 0, column_across = 0;  // a turned column further, to the viewer's right
};

// The turned grid of a grid of rows x columns seen `degrees` on from the
// south (90 the east, as Side runs): its rows run across the line of sight
// and come nearer the viewer one after another, its places lie as far apart
// as the grid's own, and it is the smallest such grid whose places cover
// the grid turned, centred on it. Where that would have more than
// most_rows or most_columns, its places lie further apart, the same
// distance both ways, so that it has no more.
Rotation plan_rotation(int rows, int columns, double degrees, int most_rows, int most_columns);

// Writes the turned grid of `plan` (planned for this grid) to `out`, room
// for plan.rows x plan.columns floats, on up to `threads` threads. Each
// place takes the grid's value at its point by bilinear interpolation
// between the four places around it; a gap (NaN) where one of those that
// weighs in holds no value, and where the point lies outside the grid.
void rotate_grid(const GridRef& grid, const Rotation& plan, float* out, unsigned threads);

// The grid seen from `turn`, as the program draws it: at a quarter (no
// degrees past the side) grid_turn's exchange, exact; between quarters the
// turned grid, its places as far apart as the grid's own unless that would
// be more rows or columns than the largest screen sets apart
// (kMostDrawnRows x kMostDrawnColumns), so that its memory and time stay
// within those of a grid drawn reduced.
GridRef shape_seen(const GridRef& grid, Turn turn);
// Writes it to `out`, room for shape_seen's rows x columns floats.
void see_grid(const GridRef& grid, Turn turn, float* out, unsigned threads);
