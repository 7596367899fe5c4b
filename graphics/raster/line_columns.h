// The pixels of a line, column by column.
//
// draw_line steps a line along its major axis and rounds the minor
// coordinate, so the pixels it sets in any one screen column are a single
// run of scanlines: one pixel for a line that is at least as wide as it is
// tall, a run for a steeper one. A front-to-back drawing that walks the
// screen by columns asks for that run without drawing the line.
#pragma once

#include <cstdint>

// Scanlines lo to hi, both included; none when lo > hi.
struct ScanRun {
  int64_t lo;
  int64_t hi;
};

// The line from (ax, ay) to (bx, by) as draw_line sets its pixels, asked
// column by column. Coordinates are within +-2^28, so that every product
// below fits in 64 bits.
class LineColumns {
 public:
  LineColumns(int64_t ax, int64_t ay, int64_t bx, int64_t by);

  // The columns the line has pixels in.
  int64_t first_x() const { return x_major_ ? maj0_ : min_lo_; }
  int64_t last_x() const { return x_major_ ? maj0_ + dmaj_ : min_hi_; }

  // Its pixels in column x, none outside first_x() to last_x().
  ScanRun at(int64_t x) const;

 private:
  // As draw_line traces it: from the end with the smaller major coordinate,
  // the minor one min0 + round(dmin * t / dmaj) at major maj0 + t.
  bool x_major_;
  int64_t maj0_, min0_, dmaj_, dmin_;
  int64_t min_lo_, min_hi_;  // the minor coordinate's range
};
