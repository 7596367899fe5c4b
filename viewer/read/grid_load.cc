/*
 * Loads a grid from an opened text source in one pass, telling the user of progress and failures
 * through `say`. The header is read and checked first, since its rows and columns size the store
 * that the values are then read into. A step that fails says why and returns false, which ends the
 * load, and the store, once taken, stays in `grid->values` for the caller to free. The range goes
 * into the grid only after the values have passed their checks, and the rescaling in `load_grid`
 * depends on it.
 */
#include "grid_load.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/cores.h"
#include "base/huge_pages.h"
#include "grid_values.h"
#include "normalise.h"
#include "parallel_scan.h"

namespace {

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

std::string format(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  char text[512];
  int n = std::vsnprintf(text, sizeof text, pattern, args);
  va_end(args);
  // vsnprintf returns the length the whole text would have had, so a 600-character result is cut
  // to the 511 that fit before the terminator; a negative return gives an empty string.
  return std::string(text, n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), sizeof text - 1));
}

bool read_failed(const TextSource& source, const std::string& name, const Say& say) {
  if (source.error() == 0)
    return false;
  // The name is said apart from the format: it may be of any length.
  say("     can not read file  ");
  say(name);
  say(format(": %s\n", std::strerror(source.error())));
  return true;
}


// Whether the values read can be drawn: all finite, and at least one.
// Else says which is not, and where.
bool values_hold_up(const ValueReport& report, size_t columns, const Say& say) {
  if (report.non_finite) {
    // `end_index` counts places row by row from 0, while the message counts from 1: with 3
    // columns, index 4 is row 4 / 3 + 1 = 2, column 4 % 3 + 1 = 2.
    say(format("     The value at row %zu, column %zu is not a finite number\n",
               report.end_index / columns + 1, report.end_index % columns + 1));
    return false;
  }
  if (report.read == 0) {
    say("     The file holds no value that can be read after its header\n");
    return false;
  }
  return true;
}

}  // namespace

bool take_store(const Say& say, LoadedGrid* grid) {
  // The product is taken in size_t because the largest grid, 32767 x 32767 floats, needs
  // 4,294,705,156 bytes, more than a 32-bit int holds.
  const size_t bytes = static_cast<size_t>(grid->rows) * static_cast<size_t>(grid->columns) *
                       sizeof(float);
  grid->values = static_cast<float*>(std::malloc(bytes));
  if (!grid->values) {
    say("     out of memory\n");
    return false;
  }
  ask_for_huge_pages(grid->values, bytes);
  return true;
}

bool load_grid_values(TextSource& source, const std::string& name, const Say& say,
                      LoadedGrid* grid,
                      const std::function<ValueFold*(size_t rows, size_t columns)>& fold_for) {
  // The text's buffers and the block reader's take memory as they go: where
  // none is left, the run says so as it does of the value store.
  GridHeader header;
  try {
    header = read_header(source);
  } catch (const std::bad_alloc&) {
    say("     out of memory\n");
    return false;
  }
  // Asked before the header is judged, so that a failed read is reported as such and not as a
  // malformed header.
  if (read_failed(source, name, say))
    return false;
  say(format("     The size of file to read is %lld X %lld\n",
             static_cast<long long>(header.rows), static_cast<long long>(header.columns)));
  if (!header_is_valid(header)) {
    say("     The file must begin with its number of columns and its number of rows,"
        " each from 1 to 32767\n");
    return false;
  }
  // The narrowing to int16_t loses nothing only because larger sizes were refused just above.
  grid->columns = static_cast<int16_t>(header.columns);
  grid->rows = static_cast<int16_t>(header.rows);

  const size_t rows = static_cast<size_t>(grid->rows);
  const size_t columns = static_cast<size_t>(grid->columns);
  const size_t count = rows * columns;
  if (!take_store(say, grid))
    return false;
  ValueFold* fold = fold_for ? fold_for(rows, columns) : nullptr;

  say("     reading the file");
  ValueReport report;
  try {
    report = read_values_folded(source, grid->values, rows, columns, [&] { say("."); }, fold);
  } catch (const std::bad_alloc&) {
    say("\n     out of memory\n");
    return false;
  }
  say("\n\n\n");
  // Comes before the values are judged, or a read that failed before the first value would be
  // reported as a file without values.
  if (read_failed(source, name, say))
    return false;
  if (!values_hold_up(report, columns, say))
    return false;

  grid->min = report.min;
  grid->max = report.max;

  // A shortfall is reported but is no failure: the load still returns true.
  if (!report.complete)
    say(format("     Only %zu of %zu values could be read: reading stopped at row %zu,"
               " column %zu\n",
               report.read, count, report.end_index / columns + 1,
               report.end_index % columns + 1));
  say(format("     Maximum and minimum values are:  %e,  %e\n\n",
             static_cast<double>(report.max), static_cast<double>(report.min)));
  return true;
}

bool load_grid(TextSource& source, const std::string& name, const Say& say, LoadedGrid* grid) {
  if (!load_grid_values(source, name, say, grid))
    return false;
  normalise_on_threads(grid->values,
                       static_cast<size_t>(grid->rows) * static_cast<size_t>(grid->columns),
                       grid->min, grid->max, usable_cores());
  return true;
}
