// The cells of a line of a CSV or TSV matrix, and the values they hold.
#pragma once

#include <cstddef>
#include <string_view>

// The separator of a file whose first line is `line`: a tab if the line has
// one outside double quotes, else a semicolon if it has one, else a comma.
// So a line with tabs and commas is tab-separated (its commas are part of
// cells, and refused where a cell must be a number), and one with semicolons
// and commas is semicolon-separated.
char choose_separator(std::string_view line);

// One cell cut from a line.
struct Cell {
  std::string_view text;  // blanks around it and within its quotes trimmed, the quotes removed
                          // (a doubled quote within stays doubled)
  bool quoted = false;
  const char* problem = nullptr;  // why the cell can not be read, or nullptr
};

// Cuts the cell that begins at line[pos] (the line without its line end).
// Blanks are spaces, and tabs too where the separator is not a tab. Returns
// where the next cell begins, past the separator, or npos after the last
// cell of the line.
size_t cut_cell(std::string_view line, size_t pos, char separator, Cell* cell);

enum class CellValue {
  kNumber,     // *value holds the nearest float
  kNoValue,    // empty, or nan (any case) or NA: a place without a value
  kBeyond,     // a number beyond the floats, or inf or infinity (any case)
  kNotNumber,  // anything else
};

// What a cell's text holds. A number is an optional sign, digits with an
// optional decimal point (digits on either side or both), and an optional
// exponent (e or E, optional sign, digits), the cell's whole text.
CellValue read_cell_value(std::string_view text, float* value);
