// A CSV or TSV matrix as a raster: one line a row, the cells separated by
// tabs, semicolons or commas (the first line decides, see
// choose_separator), a first row of names skipped.
//
// A first row whose cells are not all numbers (or empty, nan or NA) is a row
// of names. Blank lines (of spaces only, or of spaces and tabs after the
// first row where tabs do not separate) before the first row and after the
// last are ignored; one between rows is a row, of empty cells. A line may end in CR LF or LF, the last one in neither. A
// UTF-8 byte order mark in front is skipped. A cell is trimmed of the blanks
// around it and of its double quotes; an empty cell, nan (any case) or NA is
// a place without a value. A quoted cell ends on its line: a line end within
// quotes is not taken. Every row must have as many cells as the first; the
// counts are checked, and the values converted, as the rows are read, on as
// many threads as ask at once.
#pragma once

#include <memory>
#include <string>

#include "file_bytes.h"
#include "raster_source.h"

// A RasterOpen: the matrix in fd (see raster_source.h). `band` 0 or 1, its
// one band; any other is refused. The reasons begin "CSV: ".
std::unique_ptr<RasterSource> open_csv(const std::string& path, int fd, const std::string& head,
                                       int band, std::string* err);

// The same over the file's bytes, already taken.
std::unique_ptr<RasterSource> csv_from_bytes(FileBytes bytes, std::string* err);
