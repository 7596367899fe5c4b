// The viewer's program-wide state and the stages that main runs in order.
#pragma once

#include <cstdint>
#include <string>

extern std::string filename;  // the grid file, the last word of the command line
extern float* ar;             // the value store: dim1 x dim2 floats, row-major
extern int16_t dim1;          // rows
extern int16_t dim2;          // columns
extern float scale;           // 1 / the answer at the scale prompt
extern bool gaps;             // some place of the store holds no value, NaN
extern std::string format_option;  // the grid file's format as named, else ""
extern int band_option;            // the band to read, from 1; 0 where none is named

// Loads, reports and rescales the grid, then asks for the scale. Returns only
// on success; every failure it meets is reported and ends the process.
void read_file();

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
