/*
 * Cuts a line of a CSV or TSV matrix into cells and turns a cell's text into a float, a missing
 * value or a refusal. The first line fixes the separator through choose_separator; cut_cell is
 * then called from the position its last call returned, until that is npos, and read_cell_value
 * judges the text of each cell that has no problem. No state is kept between calls, so several
 * threads can work at once. A cell's text is a view into the line, whose bytes must outlive it.
 */
#include "csv_cells.h"

#include <charconv>
#include <cstdint>
#include <system_error>

#include "letters.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether the text, a number's syntax that from_chars found beyond the
// floats, is at least 1 in size: an overflow rather than an underflow.
bool at_least_one(std::string_view text) {
  // Finds the power of ten of the leading digit that is not 0: "0.00123e3" gives -3 from the
  // fraction, then 0 with the exponent, so it is at least 1.
  size_t i = 0;
  int64_t magnitude = 0;  // the power of ten of the first digit that is not 0
  bool found = false;
  int64_t whole_digits = 0;
  for (; i < text.size() && is_digit(text[i]); ++i, ++whole_digits)
    if (!found && text[i] != '0') found = true, magnitude = -whole_digits;
  // Until here magnitude is minus the digit's index: "0012" gives -2, then -2 + 4 - 1 = 1. A digit
  // first found after the point overwrites it.
  magnitude += whole_digits - 1;
  if (i < text.size() && text[i] == '.') {
    ++i;
    for (int64_t k = 1; i < text.size() && is_digit(text[i]); ++i, ++k)
      if (!found && text[i] != '0') found = true, magnitude = -k;
  }
  if (!found) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    int64_t exponent = 0;
    // The exponent stops growing once it is past 100000, so a long run of digits can not overflow
    // it.
    for (; i < text.size() && is_digit(text[i]); ++i)
      exponent = exponent > 100000 ? exponent : exponent * 10 + (text[i] - '0');
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude >= 0;
}

}  // namespace

char choose_separator(std::string_view line) {
  bool quoted = false, semicolon = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\t') return '\t';
    // A semicolon does not decide yet, since a tab later in the line wins.
    semicolon |= c == ';';
  }
  return semicolon ? ';' : ',';
}

size_t cut_cell(std::string_view line, size_t pos, char separator, Cell* cell) {
  const bool tab_blank = separator != '\t';
  auto blank = [&](char c) { return c == ' ' || (tab_blank && c == '\t'); };
  *cell = Cell{};
  size_t i = pos;
  while (i < line.size() && blank(line[i])) ++i;
  size_t end;  // where the cell's text and the blanks after it end
  if (i < line.size() && line[i] == '"') {
    cell->quoted = true;
    const size_t start = ++i;
    for (;;) {
      if (i >= line.size()) {
        cell->text = line.substr(start);
        cell->problem = "a quote is not closed";
        return std::string_view::npos;
      }
      if (line[i] == '"') {
        if (i + 1 < line.size() && line[i + 1] == '"') {
          i += 2;
          continue;
        }
        break;
      }
      ++i;
    }
    // Blanks within the quotes go as those around the cell do.
    size_t from = start, to = i;
    while (from < to && blank(line[from])) ++from;
    while (to > from && blank(line[to - 1])) --to;
    cell->text = line.substr(from, to - from);
    ++i;
    while (i < line.size() && blank(line[i])) ++i;
    // The cut still goes on to the next separator, so a caller can keep counting cells.
    if (i < line.size() && line[i] != separator) cell->problem = "text follows the closing quote";
    end = i;
    while (end < line.size() && line[end] != separator) ++end;
  } else {
    const size_t start = i;
    size_t found = line.find(separator, i);
    end = found == std::string_view::npos ? line.size() : found;
    size_t last = end;
    while (last > start && blank(line[last - 1])) --last;
    cell->text = line.substr(start, last - start);
  }
  // A separator at the line's end opens one more cell: "5," returns 2, the line's length, and the
  // next call gives an empty cell and npos.
  return end < line.size() ? end + 1 : std::string_view::npos;
}

CellValue read_cell_value(std::string_view text, float* value) {
  if (text.empty()) return CellValue::kNoValue;
  std::string_view body = text;
  bool plus = false;
  if (body[0] == '+' || body[0] == '-') {
    plus = body[0] == '+';
    body.remove_prefix(1);
  }
  // Words are settled here, so from_chars is not given spellings it would take itself, such as
  // "nan(1)".
  if (body.empty() || !(is_digit(body[0]) || body[0] == '.')) {
    if (same_letters(body, "nan") || (!plus && body.size() == text.size() && text == "NA"))
      return CellValue::kNoValue;
    if (same_letters(body, "inf") || same_letters(body, "infinity")) return CellValue::kBeyond;
    return CellValue::kNotNumber;
  }
  // from_chars takes no '+', and reads a '-' itself.
  const std::string_view number = plus ? body : text;
  float v = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v,
                                   std::chars_format::general);
  if (end != number.data() + number.size()) return CellValue::kNotNumber;
  // from_chars reports too large and too small alike and leaves v unset, so the text decides:
  // 1e400 is beyond the floats, 1e-400 becomes zero with its sign kept.
  if (ec == std::errc::result_out_of_range) {
    if (at_least_one(body)) return CellValue::kBeyond;
    v = text[0] == '-' ? -0.0f : 0.0f;  // nearer to zero than to the least float
  } else if (ec != std::errc()) {
    return CellValue::kNotNumber;
  }
  *value = v;
  return CellValue::kNumber;
}
