// The program's side of drawing views: the store, the layout's scale and
// the first picture's side and height, drawn again for any view with
// draw_view, the grid turned to the view's side first (and resampled along
// the turned rows where the view lies between two sides).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "graphics/surface_source.h"
#include "grid_pyramid.h"
#include "grid_rotate.h"
#include "grid_turn.h"

class ViewSource : public SurfaceSource {
 public:
  // `levels`: the store as the first picture was drawn from it, seen from
  // the south, and any finer store of the same grid before it (the grid as
  // read, where the first picture was drawn from a reduced one), finest
  // first; each stays unchanged while the source lives. Its heights are
  // those of the first picture, `first_height` times the grid's own. The
  // first picture is seen from `first_side`, turned on `first_turn`
  // degrees. A place may hold no value (NaN): the rows are drawn in pieces.
  ViewSource(std::vector<GridRef> levels, float scale, Side first_side, float first_height,
             double first_turn = 0);
  ~ViewSource() override;
  ViewSource(const ViewSource&) = delete;
  ViewSource& operator=(const ViewSource&) = delete;

  // The first picture is drawn: once views are drawn too, the finest
  // store's pyramid (grid_pyramid.h) is made on a thread of its own, at a
  // lower priority than the views', level after level, each drawn from as
  // soon as it is made.
  void picture_drawn();
  // Stops making the pyramid, at the end of the level being made, before
  // the stores go.
  void stop_pyramid();
  // Makes the pyramid here and now, on up to `threads` threads; false where
  // memory ran out.
  bool build_pyramid(unsigned threads);

  Side first_side() const override { return first_side_; }
  float first_height() const override { return first_height_; }
  double first_turn() const override { return first_turn_; }
  ViewGrid view_grid(Side from, double turn) const override;
  bool draws_views(int screen_width, int screen_height) override;
  bool draw(const SurfaceView& view, Screen& target, const std::atomic<uint64_t>& latest,
            uint64_t generation) override;
  SurfaceView separated(SurfaceView view, int rows_apart, int columns_apart) const override;

  // The level a view on a screen of that size is drawn from, among the
  // stores given (numbered from 0, finest first) and the pyramid's levels
  // made so far (numbered on after them, finest first): the one whose grid
  // seen from the view's side and turn has the most places, its rows and
  // columns set at least a pixel apart by that screen, else the store of
  // the first picture. Between two sides the turned grids of several
  // levels may be alike, their places spread to keep within the largest
  // screen: of those, the one of the fewest places of its own, whose block
  // maxima keep the peaks that resampling a finer grid at more than its
  // own spacing would step over (and the first numbered of equals).
  size_t level_for(const SurfaceView& view) const;

 private:
  struct Level {
    GridRef grid;
    float top = 0;  // its largest value
    bool top_known = false;
    // The grid seen from one side other than the south, or from between
    // two, once a view asked for it.
    std::unique_ptr<float, void (*)(void*)> turned{nullptr, nullptr};
    Turn turned_to;
    uint64_t turned_use = 0;  // when it was last drawn from
  };
  // The levels holding a turned grid at a time, at most: the ones drawn
  // from last, so that a zoom back and forth across the screen at which the
  // level changes turns nothing anew, while the memory they hold stays
  // within a few turned grids whatever the pyramid's height.
  static constexpr size_t kTurnedKept = 2;
  uint64_t turned_uses_ = 0;
  void know_top(Level& level);
  // Level `index` as level_for numbers them.
  Level& level_at(size_t index);
  // Starts making the pyramid, once views are drawn and the first picture
  // is there.
  void start_pyramid();
  // The level's grid seen from `turn`, kept for the next view of that
  // level and turn; values nullptr where there is no memory to turn it.
  GridRef seen_from(Level& level, Turn turn);

  // The finest level seen from `from` and reduced to rows x columns, kept
  // for later draws at that count; values nullptr where there is no memory.
  // Between two sides, the first picture's grid turned, then reduced.
  GridRef fewer(Turn turn, int rows, int columns, float& top);

  // A grid of fewer rows or columns drawn for a view, the few latest kept.
  struct Fewer {
    Turn turn;
    int rows = 0;
    int columns = 0;
    float top = 0;
    std::unique_ptr<float, void (*)(void*)> values{nullptr, nullptr};
  };
  static constexpr size_t kFewerKept = 4;

  std::vector<Level> levels_;
  // The pyramid of the finest store, and a level of each of its own, its
  // values set on the drawing thread once made.
  std::unique_ptr<GridPyramid> pyramid_;
  std::vector<Level> built_;
  std::mutex start_;
  bool picture_drawn_ = false, pyramid_started_ = false;
  std::atomic<bool> stop_building_{false};
  std::thread builder_;
  std::vector<Fewer> fewer_;  // the latest last
  float scale_;
  Side first_side_;
  float first_height_;
  double first_turn_;
  bool draws_views_ = false;
  unsigned threads_;
};
