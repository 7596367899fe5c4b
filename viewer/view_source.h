// The program's side of drawing views: the store, the layout's scale and
// the first picture's side and height, drawn again for any view with
// draw_view, the grid turned to the view's side first (and resampled along
// the turned rows where the view lies between two sides).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/surface_source.h"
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

  Side first_side() const override { return first_side_; }
  float first_height() const override { return first_height_; }
  double first_turn() const override { return first_turn_; }
  ViewGrid view_grid(Side from, double turn) const override;
  bool draws_views(int screen_width, int screen_height) override;
  bool draw(const SurfaceView& view, Screen& target, const std::atomic<uint64_t>& latest,
            uint64_t generation) override;
  SurfaceView separated(SurfaceView view, int rows_apart, int columns_apart) const override;

  // The level a view on a screen of that size is drawn from: the finest
  // whose rows and columns that screen sets at least a pixel apart, else
  // the coarsest.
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
  };
  void know_top(Level& level);
  // The level's grid seen from `turn`; values nullptr where there is no
  // memory to turn it.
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
  std::vector<Fewer> fewer_;  // the latest last
  float scale_;
  Side first_side_;
  float first_height_;
  double first_turn_;
  bool draws_views_ = false;
  unsigned threads_;
};
