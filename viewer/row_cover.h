// What the nearer rows of a view hide, so that a row they hide whole need
// not be drawn: looked at from the nearest row to the farthest, each row
// profile paints every pixel from its outline down to its baseline, in its
// interior's colour or its outline's; a pixel that a nearer row paints
// stays that row's whatever farther rows paint there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class RowCover {
 public:
  // Nothing covered yet on a stripe of width x height pixels.
  RowCover(int width, int height);

  // Whether the row profile of n points (x relative to the stripe; the
  // baseline's two ends around the profile's points, left to right, as
  // the views lay them out) may paint a pixel of the stripe that the rows
  // looked at before leave open. Then the pixels it paints for certain,
  // below its outline down to the bottom of what is covered, count as
  // covered for the rows looked at after it.
  bool sees(size_t n, const int16_t* points);

 private:
  int width_, height_;
  // For each column, the first scanline from which down to the stripe's
  // bottom every pixel is covered (height_ where none is).
  std::vector<int32_t> top_;
};
