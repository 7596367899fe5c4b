// Grids of short integers, as real data often is: 0 to 99, a blank between
// values and CR LF after each row, about three bytes a value.
#pragma once

#include <string>

// The header line of a grid of that many columns and rows.
std::string int_grid_header(long columns, long rows);

// Appends row `row` of the grid to `out`. The same sizes give the same bytes.
void append_int_grid_row(long columns, long row, std::string& out);

// A whole grid's text, header and rows.
std::string int_grid_text(long columns, long rows);
