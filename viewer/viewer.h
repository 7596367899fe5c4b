// The viewer's program-wide state and the stages that main runs in order.
#pragma once

#include <cstdint>
#include <string>

#include <vector>

#include "grid_rotate.h"
#include "grid_turn.h"
#include "options.h"

extern Options options;       // the command line's options
extern std::string filename;  // the grid file, the last word of the command line
extern float* ar;             // the value store: dim1 x dim2 floats, row-major
extern int16_t dim1;          // rows
extern int16_t dim2;          // columns
extern float scale;           // 1 / the answer at the scale prompt
extern long double grid_min;  // the range of the values read
extern long double grid_max;
extern bool gaps;             // some place of the store holds no value, NaN
// The store holds the grid as drawn already, reduced as it was read or in
// the store itself once read; dim1 and dim2 are still the grid's as read
// until shape_picture.
extern bool store_drawn;

// Loads, reports and rescales the grid, then asks for the scale. Returns only
// on success; every failure it meets is reported and ends the process.
void read_file();

// Whether the grid as read is kept beside a reduced one, for the closer
// views of a device that shows them; a picture written to a file has none.
bool keeps_whole_grid();

// Makes the store the grid as drawn: the rows that --rows asks for, and no
// more rows or columns than the largest screen sets apart, each drawn place
// the highest value of those it stands for (saying so on standard error),
// with the heights that --height asks for.
void shape_picture();

// The grid as read where shape_picture reduced it (else nullptr), kept
// for the closer views of the window.
extern float* whole_ar;
extern int whole_rows;
extern int whole_columns;

// The stores the window's views are drawn from, finest first, seen from the
// south: the grid as read where it was reduced, then the store as drawn.
std::vector<GridRef> view_levels();

// Where the first picture is seen from: the side --from names, or the
// degrees --turn gives.
Turn first_turn();

// Makes the store the grid seen from there (a grid with gaps where it lies
// between two sides); returns the store as it was, seen from the south,
// for the views to come (which the caller gives back), or nullptr where
// the picture is seen from the south.
float* turn_picture();

// Opens and clears the graphics screen, or reports why it cannot and ends the
// process with status 1 after two keys.
int init();

// Draws every row, first row first; returns the polygon buffer, which the
// caller gives back.
int16_t* draw_surface();

// The console's share: one key, unechoed, not through standard input; and
// the bytes the system still has free.
int getch();
long farcoreleft();
