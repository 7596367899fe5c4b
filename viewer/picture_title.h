// The title of the picture's window or terminal: what is shown.
#pragma once

#include <string>

// "zelto - FILE (COLUMNS x ROWS, MIN to MAX)": the grid as read, its size
// and the range of its values, each to six significant digits.
std::string picture_title(const std::string& file, int columns, int rows, long double min,
                          long double max);
