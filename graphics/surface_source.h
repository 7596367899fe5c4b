// Drawing the surface again for a view of it: the seam through which the
// program lets a device that shows the picture (the window) ask for the
// surface seen closer, from another side or with other heights, drawn from
// the grid at the device's own resolution rather than magnified from the
// screen. The raster knows nothing of it; the program implements it with
// its own layout, and a device calls it from a thread of its own.
#pragma once

#include <atomic>
#include <cstdint>

#include "graphics/screen.h"

// Which side of the grid faces the viewer. The grid is taken as a map, its
// first row the north edge and its first column the west one: the picture
// of today sees it from the south, its last row nearest. The sides follow
// one another by quarter turns in this order.
enum class Side : uint8_t { kSouth = 0, kEast = 1, kNorth = 2, kWest = 3 };

// The side `quarters` quarter turns on from `side` (back where negative).
constexpr Side turned(Side side, int quarters) {
  return static_cast<Side>(((static_cast<int>(side) + quarters) % 4 + 4) % 4);
}
// Whether the grid seen from `side` has its rows and columns exchanged.
constexpr bool crosswise(Side side) { return side == Side::kEast || side == Side::kWest; }
// Whether the grid seen from `a` has its rows and columns exchanged against
// the grid seen from `b`.
constexpr bool crosswise_to(Side a, Side b) { return crosswise(a) != crosswise(b); }

// A view: the surface seen from `from`, turned on `turn` degrees toward
// the next side (0 to below 90; 0 the side itself), its profiles `height` times as
// high as the grid's values alone make them, laid out by the program's rule
// on a screen of screen_width x screen_height pixels (the first picture's
// screen, or a larger one to zoom in), of which the target shows the part
// whose top left is (left, top). Where `rows` or `columns` is not 0 the
// grid seen from that side is drawn with that many rows or columns, each
// drawn place the highest of the block it stands for, as --rows draws a
// grid of fewer rows; 0 draws the grid's own. Between two sides the grid
// is drawn resampled along rows that run across the turned line of sight,
// its places outside the grid left as gaps.
struct SurfaceView {
  Side from = Side::kSouth;
  float height = 1;
  int64_t screen_width = 0;
  int64_t screen_height = 0;
  int64_t left = 0;
  int64_t top = 0;
  int rows = 0;
  int columns = 0;
  double turn = 0;
  bool operator==(const SurfaceView&) const = default;
};

// The rows and columns of the grid a view draws; 0 where not known.
struct ViewGrid {
  int rows = 0;
  int columns = 0;
  bool operator==(const ViewGrid&) const = default;
};

class SurfaceSource {
 public:
  virtual ~SurfaceSource() = default;
  // The side and height of the first picture, the one on the screen.
  virtual Side first_side() const = 0;
  virtual float first_height() const = 0;
  // The degrees past first_side() that the first picture is turned on.
  virtual double first_turn() const { return 0; }
  // The grid a view from `from` turned on `turn` degrees draws, at the
  // first picture's own rows and columns: for a device that lays that view
  // out on the screen the program would be given for such a grid.
  virtual ViewGrid view_grid(Side /*from*/, double /*turn*/) const { return {}; }
  // Whether views can be drawn at all, the first picture being drawn on a
  // screen of that size: not where its coordinates already wrap round
  // their 16 bits, or its scale is not a positive number, so that a larger
  // screen would not show more of it. Asked once, before any draw.
  virtual bool draws_views(int screen_width, int screen_height) = 0;
  // Draws `view` onto `target`, whose size is the part shown, pixel for
  // pixel as the program draws its picture on a screen of the view's size
  // would leave that part (the picture's own colours). Gives up, returning
  // false with the target partly drawn, as soon as `latest` is no longer
  // `generation`: a newer view is wanted. Also false where there is no
  // memory for it. Called from one thread at a time.
  virtual bool draw(const SurfaceView& view, Screen& target, const std::atomic<uint64_t>& latest,
                    uint64_t generation) = 0;
  // `view` with the most rows and columns, up to those of the first
  // picture, that its screen sets at least rows_apart and columns_apart
  // pixels apart (at least one of each); 0 where the first picture's own
  // are that far apart already. For a device whose pixels are so coarse
  // that the grid's own rows would run together. A source that can not
  // draw fewer rows gives the view as it is.
  virtual SurfaceView separated(SurfaceView view, int /*rows_apart*/,
                                int /*columns_apart*/) const {
    return view;
  }
};
