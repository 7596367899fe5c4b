// Loading a text grid that is drawn reduced, where its values as read are
// never looked at again (a picture written to a file).
//
// The values that the threads of a long regular file read are folded into
// the drawn grid as they are placed (value_fold.h), each drawn place the
// highest value of its block, and are never stored; those the reads one by
// one take after a block that could not be trusted, or that another reader
// took, go to the store and are folded in once read. Where there is no
// memory for the drawn grid beside the store, the grid is reduced in the
// store itself, in its own first places, and the store cut down to them.
// Rescaling keeps the order of the values, so the highest of the rescaled
// values is the rescaled highest value: the drawn grid alone is rescaled,
// and each drawn value is the one that rescaling the whole grid and then
// reducing it gives.
#pragma once

#include <string>

#include "viewer/read/grid_load.h"

// Reads `source` as load_grid does, saying what it says. Where the grid is
// drawn at another shape than it was read (drawn_shape, with `rows_asked`),
// grid->values is then that drawn grid, each place the highest value of its
// block as reduce_grid takes it, rescaled, and *reduced is true; grid->rows
// and grid->columns stay the grid's as read, grid->min and max its range.
// Otherwise the result is load_grid's, and *reduced false. Returns false as
// load_grid does; grid->values is then either null or the caller's to free.
bool load_text_reduced(TextSource& source, const std::string& name, const Say& say,
                       unsigned threads, int rows_asked, LoadedGrid* grid, bool* reduced);
