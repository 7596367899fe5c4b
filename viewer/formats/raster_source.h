// A grid held in a file of another format than zelto's own text grid: a
// NumPy array, a CSV or TSV matrix, or any raster that GDAL reads. The
// reader gives its shape, then its rows as floats, so that the program can
// fill the value store from any of them the way it fills it from text.
#pragma once

#include <memory>
#include <string>

class RasterSource {
 public:
  virtual ~RasterSource() = default;
  // The grid's shape: at most 32767 each, which opening has checked.
  virtual int rows() const = 0;
  virtual int columns() const = 0;
  // Reads `count` rows from row `first` (0 is the first row the picture
  // draws, at the top left) into `out`, count x columns floats, row after
  // row, each row's values in column order. A place that holds no value
  // (the file's nodata value, a NaN, an empty cell) becomes a quiet NaN.
  // Every other value comes as the nearest float; a value beyond the floats
  // (an infinity, or a double or integer too large) is refused, naming its
  // row and column from 1. On failure false, with the reason in *err.
  virtual bool read_rows(int first, int count, float* out, std::string* err) = 0;
  // Whether read_rows may be called from several threads at once for rows
  // that do not overlap.
  virtual bool concurrent() const { return false; }
  // A line for the user about a choice that the file left to the reader
  // (which of several grids in it is shown), to print as the grid is
  // opened; empty where there was none.
  virtual std::string notice() const { return {}; }
};

// Opens a raster of one format. `path` is the name to report; `fd` is open
// for reading at its start, and holds the file's bytes after `head`, the
// bytes already taken from it to tell its format (empty for a regular file,
// which is read from offset 0 with pread or mapped). nullptr with the
// reason in *err where the file can not be read as that format; the reason
// names the format ("NumPy array: ...").
using RasterOpen = std::unique_ptr<RasterSource> (*)(const std::string& path, int fd,
                                                     const std::string& head, int band,
                                                     std::string* err);
