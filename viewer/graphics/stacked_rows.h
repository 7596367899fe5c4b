// The rows of a surface, held back and drawn front to back.
//
// fillpoly paints a polygon's whole interior and then its outline, so a
// surface drawn row after row in painter's order costs its rows times their
// area. What is left on the screen is simpler than that: with one fill style,
// outline colour and viewport, a pixel takes the outline colour where the
// last polygon that covers it covers it with its outline, the pattern where
// it covers it with its interior only, and keeps its colour where none does.
// Consecutive rows drawn with the same settings can therefore be held and
// drawn from the last to the first, each screen column keeping what nearer
// rows have taken of it (column_cover.h): each row then costs its columns
// and its outline, not its area, and the columns, being independent, are
// drawn in bands on several threads.
//
// Only rows whose every column is a few runs are held: row profiles
// (profile_fill.h), whose columns are an interior run, an outline run and
// the baseline's pixel, and polygons whose points all lie on one vertical
// (rows of no width), which have no interior and an outline of one run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "screen.h"

class StackedRows {
 public:
  // The room the held rows may take before they must be drawn: a surface of
  // many rows is drawn in several stacks, each over the ones before it,
  // which is painter's order again between them.
  static constexpr size_t kRoom = size_t{8} << 20;

  // Whether the polygon of n points is one that can be held.
  static bool holds(size_t n, const int16_t* points);

  // Whether a polygon that holds() may join the rows held: drawn with the
  // same settings, and with room left for it. Always true with none held.
  bool joins(const Viewport& viewport, const FillStyle& style, uint8_t outline_colour,
             size_t n) const;
  // Holds a copy of the polygon, after those already held; false, with
  // nothing changed, when there is no memory for it.
  bool push(const Viewport& viewport, const FillStyle& style, uint8_t outline_colour, size_t n,
            const int16_t* points);
  bool empty() const { return rows_.empty(); }

  // Draws the rows held onto the screen, pixel for pixel as fill_polygon
  // called for each in turn would, and lets go of them. On up to `threads`
  // threads, 0 leaving the number to the cores there are and the work.
  // Short of memory for the columns' runs, it draws them with fill_polygon
  // one by one instead: a pixel that any of them covers takes the same
  // colour whatever it held, so what was drawn already does not matter.
  void draw(Screen& screen, unsigned threads = 0);
  // Lets go of them undrawn.
  void drop();

 private:
  struct Row {
    size_t start;  // its first coordinate in points_
    uint32_t n;
    bool vertical;         // all its points on one vertical
    int32_t x_lo, x_hi;    // the columns its pixels may lie in
    int32_t y_lo, y_hi;    // a vertical row's outline
  };
  std::vector<int16_t> points_;
  std::vector<Row> rows_;
  Viewport viewport_;
  FillStyle style_{};
  uint8_t outline_ = 0;
};
