#include "csv_source.h"

#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "csv_cells.h"

namespace {

constexpr const char* kFormat = "CSV: ";
constexpr int kLargestSide = 32767;

// A line's place in the file, its line end left out.
struct Span {
  size_t start;
  size_t end;
};

// A line of spaces only, or of spaces and tabs where tabs do not separate.
bool is_blank_line(std::string_view line, bool tabs_blank) {
  for (char c : line)
    if (c != ' ' && c != '\r' && !(tabs_blank && c == '\t')) return false;
  return true;
}

// A cell's text as a message quotes it: its first few characters.
std::string brief(std::string_view text) {
  constexpr size_t kShown = 24;
  // Appended in order: GCC 12 at -O3 takes a text put in front of a
  // temporary string for an overlapping copy (-Wrestrict).
  std::string shown = "'";
  shown += text.substr(0, kShown);
  shown += text.size() <= kShown ? "'" : "...'";
  return shown;
}

std::string at(int line, int column) {
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

class CsvSource final : public RasterSource {
 public:
  CsvSource(FileBytes bytes, std::vector<Span> rows, int columns, char separator, int first_line)
      : bytes_(std::move(bytes)),
        rows_(std::move(rows)),
        columns_(columns),
        separator_(separator),
        first_line_(first_line) {}

  int rows() const override { return static_cast<int>(rows_.size()); }
  int columns() const override { return columns_; }
  bool concurrent() const override { return true; }

  bool read_rows(int first, int count, float* out, std::string* err) override {
    if (first < 0 || count < 0 || count > rows() - first) {
      *err = std::string(kFormat) + "rows " + std::to_string(first + 1) + " to " +
             std::to_string(first + count) + " lie outside its " + std::to_string(rows());
      return false;
    }
    for (int r = first; r < first + count; ++r)
      if (!read_row(r, out + static_cast<size_t>(r - first) * columns_, err)) return false;
    return true;
  }

 private:
  std::string_view line(int row) const {
    const Span& s = rows_[static_cast<size_t>(row)];
    return bytes_.view().substr(s.start, s.end - s.start);
  }

  bool read_row(int row, float* out, std::string* err) const {
    const std::string_view text = line(row);
    const int line_number = first_line_ + row;
    size_t pos = 0;
    int column = 0;
    Cell cell;
    while (pos != std::string_view::npos) {
      pos = cut_cell(text, pos, separator_, &cell);
      if (column == columns_) {
        int cells = column + 1;
        while (pos != std::string_view::npos) pos = cut_cell(text, pos, separator_, &cell), ++cells;
        return count_differs(line_number, cells, err);
      }
      ++column;
      if (cell.problem) {
        *err = std::string(kFormat) + at(line_number, column) + ": " + cell.problem;
        return false;
      }
      float value = 0;
      switch (read_cell_value(cell.text, &value)) {
        case CellValue::kNumber:
          out[column - 1] = value;
          break;
        case CellValue::kNoValue:
          out[column - 1] = std::numeric_limits<float>::quiet_NaN();
          break;
        case CellValue::kBeyond:
          *err = std::string(kFormat) + "row " + std::to_string(row + 1) + ", column " +
                 std::to_string(column) + " (line " + std::to_string(line_number) + "): " +
                 brief(cell.text) + " is beyond the floats";
          return false;
        case CellValue::kNotNumber:
          *err = std::string(kFormat) + at(line_number, column) + ": " + brief(cell.text) +
                 " is not a number";
          return false;
      }
    }
    if (column != columns_) return count_differs(line_number, column, err);
    return true;
  }

  bool count_differs(int line_number, int cells, std::string* err) const {
    *err = std::string(kFormat) + "line " + std::to_string(line_number) + " has " +
           std::to_string(cells) + (cells == 1 ? " cell" : " cells") + ", but the first row (line " +
           std::to_string(first_line_) + ") has " + std::to_string(columns_);
    return false;
  }

  FileBytes bytes_;
  std::vector<Span> rows_;
  int columns_;
  char separator_;
  int first_line_;  // the file's line number of the first row, from 1
};

// Whether every cell of the line reads as a value (or as one beyond the
// floats, which is refused later, naming its place): a row of numbers.
bool all_values(std::string_view line, char separator) {
  size_t pos = 0;
  Cell cell;
  while (pos != std::string_view::npos) {
    pos = cut_cell(line, pos, separator, &cell);
    float value;
    if (cell.problem || read_cell_value(cell.text, &value) == CellValue::kNotNumber) return false;
  }
  return true;
}

int count_cells(std::string_view line, char separator) {
  size_t pos = 0;
  int cells = 0;
  Cell cell;
  while (pos != std::string_view::npos && cells <= kLargestSide)
    pos = cut_cell(line, pos, separator, &cell), ++cells;
  return cells;
}

}  // namespace

std::unique_ptr<RasterSource> csv_from_bytes(FileBytes bytes, std::string* err) {
  const std::string_view file = bytes.view();
  size_t pos = file.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  // The rows, from the first line that is not blank, through the last such.
  std::vector<Span> rows;
  size_t kept = 0;  // the rows up to the last one that is not blank
  int line_number = 0, first_line = 0;
  char separator = ',';
  bool names = false;
  while (pos < file.size()) {
    const void* found = std::memchr(file.data() + pos, '\n', file.size() - pos);
    const size_t next =
        found ? static_cast<size_t>(static_cast<const char*>(found) - file.data()) : file.size();
    size_t end = next;
    if (end > pos && file[end - 1] == '\r') --end;
    const std::string_view text = file.substr(pos, end - pos);
    ++line_number;
    pos = next + 1;
    // Before the first row the separator is not known: a tab there makes
    // the line the first row, of a TSV matrix.
    const bool blank = is_blank_line(text, first_line != 0 && separator != '\t');
    if (first_line == 0) {
      if (blank) continue;
      separator = choose_separator(text);
      if (!names && !all_values(text, separator)) {
        names = true;  // the names row; the rows begin after it
        continue;
      }
      first_line = line_number;
    }
    rows.push_back(Span{static_cast<size_t>(text.data() - file.data()),
                        static_cast<size_t>(text.data() - file.data()) + text.size()});
    if (!blank) {
      kept = rows.size();
      if (kept > kLargestSide) {
        *err = std::string(kFormat) + "it has more than " + std::to_string(kLargestSide) +
               " rows, the most a grid may have";
        return nullptr;
      }
    }
  }
  rows.resize(kept);
  if (rows.empty()) {
    *err = std::string(kFormat) + (names ? "it holds a row of names and no rows of numbers"
                                         : "it holds no rows of numbers");
    return nullptr;
  }
  const Span& top = rows.front();
  const int columns = count_cells(file.substr(top.start, top.end - top.start), separator);
  if (columns > kLargestSide) {
    *err = std::string(kFormat) + "its first row (line " + std::to_string(first_line) +
           ") has more than " + std::to_string(kLargestSide) + " cells, the most a grid may have";
    return nullptr;
  }
  rows.shrink_to_fit();
  return std::make_unique<CsvSource>(std::move(bytes), std::move(rows), columns, separator,
                                     first_line);
}

std::unique_ptr<RasterSource> open_csv(const std::string& path, int fd, const std::string& head,
                                       int band, std::string* err) {
  (void)path;
  FileBytes bytes;
  if (!take_one_band_file(kFormat, fd, head, band, &bytes, err))
    return nullptr;
  return csv_from_bytes(std::move(bytes), err);
}
