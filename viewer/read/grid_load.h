// Loading a grid file: its header, its values and their range, rescaled,
// with the console report that goes with them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "text_source.h"

class ValueFold;

// Where the report goes: standard output for the viewer, a buffer in tests.
using Say = std::function<void(std::string_view)>;

struct LoadedGrid {
  float* values = nullptr;  // rows x columns, row-major, from malloc
  int16_t rows = 0;
  int16_t columns = 0;
  long double min = 0;  // the range of the values read, before rescaling
  long double max = 0;
};

// Takes the store for grid->rows x grid->columns values, in huge pages
// where the system gives them; false after saying "out of memory".
bool take_store(const Say& say, LoadedGrid* grid);

// Reads the header and every value from the source, reporting the size, a
// dot as each row begins, any shortfall and the range, and rescales the
// values onto 0.05 to 1.05. Returns false after reporting why the grid can
// not be shown; grid->values is then either null or the caller's to free.
// `name` is the file's, for the report of a failed read.
bool load_grid(TextSource& source, const std::string& name, const Say& say, LoadedGrid* grid);

// load_grid with the values left as read, for the caller to rescale: the
// rescaling keeps the order of the values, so a grid reduced to the highest
// of each block may be rescaled after the reduction, over far fewer values.
// `fold_for`, if given, is asked once the grid's rows and columns are known
// for where its values go instead of the store (read_values), if anywhere.
bool load_grid_values(
    TextSource& source, const std::string& name, const Say& say, LoadedGrid* grid,
    const std::function<ValueFold*(size_t rows, size_t columns)>& fold_for = nullptr);
