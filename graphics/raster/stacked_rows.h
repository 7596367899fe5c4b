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
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "graphics/screen.h"

class StackedRows {
 public:
  // The room the held rows may take before they must be drawn: a surface of
  // many rows is drawn in several stacks, each over the ones before it,
  // which is painter's order again between them. Room for the largest
  // reduced grid's rows (4095 x 3071 heights), so that its surface is one
  // stack: a stack drawn over another paints again what the farther one
  // painted, and can not pass over what it hides.
  static constexpr size_t kRoom = size_t{32} << 20;

  // How a row is kept: a row of no width by its run alone; a row profile
  // whose columns are evenly spaced, as the viewer's are, by the heights of
  // its profile; any other by its points.
  enum class Shape : uint8_t { kVertical, kEven, kPoints };
  // What one pass over a polygon's points tells: whether it can be held,
  // how it would be kept, and the scanlines its points lie in. A row of
  // tens of thousands of points is looked at once, not once a question.
  struct Survey {
    bool holds = false;
    Shape shape = Shape::kPoints;
    int32_t step = 0;  // kEven: the columns between its profile points
    int32_t y_lo = 0, y_hi = 0;
  };
  static Survey survey(size_t n, const int16_t* points);
  // Whether the polygon of n points is one that can be held.
  static bool holds(size_t n, const int16_t* points) { return survey(n, points).holds; }

  // Whether a polygon that holds() may join the rows held: drawn with the
  // same settings, and with room left for it. Always true with none held.
  bool joins(const Viewport& viewport, const FillStyle& style, uint8_t outline_colour,
             size_t n) const;
  // Holds a copy of the polygon, one that holds(), after those already held; false, with
  // nothing changed, when there is no memory for it.
  bool push(const Viewport& viewport, const FillStyle& style, uint8_t outline_colour, size_t n,
            const int16_t* points) {
    return push(viewport, style, outline_colour, n, points, survey(n, points));
  }
  // The same with the polygon's survey already taken.
  bool push(const Viewport& viewport, const FillStyle& style, uint8_t outline_colour, size_t n,
            const int16_t* points, const Survey& survey);
  // Polygons 0 to count - 1 of n points each, held after those already held
  // for as long as each holds(), joins() and is kept as the first is (by
  // its heights, its points or its run): how many were, which may be none.
  // The same rows, kept the same way, as push() for each in turn;
  // the caller goes on from the first not held as it would have with it.
  // lay_out(i, points) writes polygon i's n points into `points`: it is
  // called on up to `threads` threads at once (0 leaves the number to the
  // cores there are and the work), for some polygons twice, and must write
  // the same points each time. Most of a large surface's rows are thus
  // laid out, looked at and kept on every core rather than on the caller's
  // alone.
  using LayOut = std::function<void(size_t i, int16_t* points)>;
  size_t push_many(const Viewport& viewport, const FillStyle& style, uint8_t outline_colour,
                   size_t count, size_t n, const LayOut& lay_out, unsigned threads = 0);
  bool empty() const { return rows_.empty(); }
  // The memory the rows held take.
  size_t held_bytes() const {
    return data_.size() * sizeof(int16_t) + rows_.size() * sizeof(Row);
  }

  // Draws the rows held onto the screen, pixel for pixel as fill_polygon
  // called for each in turn would, and lets go of them. Front to back on up
  // to `threads` threads; 0 leaves the number to the cores there are and the
  // work, and rows too low to gain from it are then filled one by one.
  // Short of memory for the columns' runs, it draws them with fill_polygon
  // one by one instead: a pixel that any of them covers takes the same
  // colour whatever it held, so what was drawn already does not matter.
  //
  // `under`, where given, is the colour every pixel of the screen holds (a
  // screen just cleared): a stretch that would be painted in it is taken
  // but not written, since a pixel of a stack is painted once at most.
  void draw(Screen& screen, unsigned threads = 0, std::optional<uint8_t> under = std::nullopt);
  // Lets go of them undrawn.
  void drop();

 private:
  struct Row {
    size_t start;  // its heights or points in data_
    uint32_t n;
    Shape shape;
    int16_t base;        // a profile's baseline
    int32_t x_lo, x_hi;  // the columns its pixels lie in
    int32_t step;        // kEven: the columns between its profile points
    int32_t y_lo, y_hi;  // the scanlines they lie in: a row of no width, its outline
  };
  // Its points as fillpoly had them, into `out`, room for n (x, y) pairs.
  void unpack(const Row& row, int16_t* out) const;

  // The viewport's columns lo to hi that any row reaches, the columns of
  // rows there are to draw, and the pixels filling them whole would paint;
  // the screen's scanlines top to bottom that those rows' pixels may lie in
  // (none where top > bottom).
  struct Extent {
    int64_t lo, hi, work, painted;
    int64_t top, bottom;
    int64_t bands() const;
  };
  // Where a band cuts a row profile: whether it holds the profile's first
  // and last edge, and the points of its part, closed to the baseline.
  struct BandPart {
    bool first, last;
    size_t points;
  };
  struct BandScratch;
  class BandPainter;
  Extent measure() const;
  // The threads to draw on: `threads`, or for 0 what the work and the
  // cores call for; never more than the bands.
  static unsigned threads_for(const Extent& extent, unsigned threads);
  // Every row held filled whole with fill_polygon, one after another.
  void fill_each(Screen& screen);
  // The bands from the extent's first, 0, to its last, those the rows
  // cover with the most columns first: the order the threads take them in.
  std::vector<int64_t> bands_by_work(const Extent& extent) const;
  // Front to back in bands of columns; false when short of memory.
  bool draw_bands(Screen& screen, const Extent& extent, unsigned threads,
                  std::optional<uint8_t> under) const;

  // Left unset as it grows, as every element is written before it is read:
  // the rows of a large stack are written on several threads, and clearing
  // the room first would be a pass over it on one.
  template <class T>
  struct Unset : std::allocator<T> {
    template <class U>
    struct rebind {
      using other = Unset<U>;
    };
    template <class U>
    void construct(U* p) noexcept {
      ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
  };
  // The room data_ needs for a row of n points kept as `shape`.
  static size_t room_for(Shape shape, size_t n);
  // Where the room data_ is to grow to `size` will, before it does: in
  // huge pages where the system gives them, all at once past a megabyte.
  void reserve_for(size_t size);

  std::vector<int16_t, Unset<int16_t>> data_;
  std::vector<Row> rows_;
  std::vector<int16_t> unpacked_;  // room for the longest row's points
  Viewport viewport_;
  FillStyle style_{};
  uint8_t outline_ = 0;
};
