/*
 * Pads numbers into the fixed-width lines of a grid file and computes its values.
 */
#include "grid_lines.h"

#include <cmath>

#include "value_format.h"

namespace {

// Text wider than width comes back uncut: 100 in 11 places gets eight blanks, twelve digits none.
std::string right_justified(const std::string& text, size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

}  // namespace

float ripple_value(float x, float y) {
  return static_cast<float>(std::sin(static_cast<double>(x) * static_cast<double>(y)));
}

std::string header_line(long columns, long rows) {
  return right_justified(std::to_string(columns), 11) + " " +
         right_justified(std::to_string(rows), 11) + "\r\n";
}

std::string value_line(float value) { return right_justified(exponent_form(value), 15) + "\r\n"; }
