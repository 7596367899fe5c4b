// What the vector drawing paints, whatever writes it: cairo onto any of its
// surfaces, or the SVG text written directly.
//
// User space is the screen's pixel grid, one unit a pixel: pixel (X, Y) is
// the unit square from (X, Y) to (X + 1, Y + 1). The raster puts a pixel's
// centre at the integer point, so a point (x, y) of the screen is painted
// at (x + 0.5, y + 0.5): a polygon's interior then covers the pixels whose
// centres the raster's even-odd fill takes, and a one-unit line through the
// centres covers the raster's line pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "drawing_record.h"
#include "graphics/screen.h"
#include "polylines.h"

class VectorCanvas {
 public:
  virtual ~VectorCanvas() = default;
  // The pixels of `area` that are on the page, in the colour.
  virtual void paint(const Viewport& area, uint8_t colour) = 0;
  // A fill step's interior, of `points` relative to its viewport, by the
  // even-odd rule, in its style's solid colour or its 8 x 8 pattern
  // anchored to the page (pattern pixel (X & 7, Y & 7) for pixel (X, Y)),
  // clipped to its viewport; each point moved by its offset where
  // `offsets` holds them (drawing_record.h).
  virtual void fill(const DrawnStep& step, std::span<const int16_t> points,
                    std::span<const float> offsets) = 0;
  // Polylines of screen points, one unit wide with round ends and joins,
  // in the colour, clipped to `clip`.
  virtual void stroke(const Viewport& clip, uint8_t colour, const Polylines& lines) = 0;
  // Closed loops of points on the pixels' corners (not their centres),
  // filled together in the colour by the even-odd rule, as one path: the
  // holes of an area are loops of it too.
  virtual void fill_area(uint8_t colour, const Polylines& loops) = 0;
  // The loops fill_area is to be given, told as soon as they are known,
  // on any one thread, while the drawing before them is still being
  // worked out: a canvas may make ready what it writes of them meanwhile.
  // It is called at most once, before fill_area, and touches nothing the
  // other calls do. May throw std::bad_alloc.
  virtual void area_known(uint8_t /*colour*/, const Polylines& /*loops*/) {}

  // Renderers take much longer over one path of everything: strokes go out
  // as paths of about this many points.
  static constexpr size_t kPathPoints = 2000;
};

// Whether the viewport holds the whole page of width x height, so that it
// needs no clip.
inline bool holds_page(const Viewport& v, int width, int height) {
  return v.left <= 0 && v.top <= 0 && v.right >= width - 1 && v.bottom >= height - 1;
}
