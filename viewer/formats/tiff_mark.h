// The first bytes that mark a file as a TIFF.
#pragma once

#include <string_view>

// Whether `head`, a file's first bytes, begins as a TIFF or a BigTIFF does,
// in either byte order.
inline bool begins_as_tiff(std::string_view head) {
  using namespace std::literals;
  const std::string_view start = head.substr(0, 4);
  return start == "II*\0"sv || start == "MM\0*"sv || start == "II+\0"sv || start == "MM\0+"sv;
}
