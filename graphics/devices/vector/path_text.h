// The text of an SVG path's data, as short as it can be written exactly:
// coordinates in hundredths of a pixel, each point after the first as its
// step from the one before (h and v where the step is along an axis), a
// command letter only where it changes, no leading zero, no trailing
// zeros, and no space before a minus sign or before a point where the
// number before it has one.
#pragma once

#include <cstdint>
#include <string>

// A coordinate in hundredths, the nearest to v pixels.
int64_t hundredths(double v);

class PathText {
 public:
  explicit PathText(std::string& out) : out_(out) {}
  // Coordinates in hundredths of a pixel.
  void move_to(int64_t x, int64_t y);
  void line_to(int64_t x, int64_t y);
  void close();
  // As though a subpath that started at (x, y) had been written and
  // closed before: what follows is written as it would be after it, so
  // that the subpaths of one path may be written in parts and put together.
  void after_closed(int64_t x, int64_t y);

 private:
  void command(char c);
  void number(int64_t v);

  std::string& out_;
  int64_t x_ = 0, y_ = 0;  // the point reached
  int64_t start_x_ = 0, start_y_ = 0;  // where the subpath began
  bool begun_ = false;     // a move written: the next one is relative
  char last_ = 0;          // the command the numbers continue
  bool after_number_ = false;
  bool had_point_ = false;  // the last number written holds a decimal point
};
