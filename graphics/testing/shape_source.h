// For the tests of devices that explore views: a source that knows only
// the first picture's side, turn and height and the shape of its grid,
// giving a view's turned grid as the box round the grid turned so, and
// drawing nothing.
#pragma once

#include <cmath>
#include <numbers>

#include "graphics/surface_source.h"

class ShapeSource : public SurfaceSource {
 public:
  ShapeSource(int columns, int rows, Side side = Side::kSouth, double turn = 0, float height = 1)
      : columns_(columns), rows_(rows), side_(side), turn_(turn), height_(height) {}

  Side first_side() const override { return side_; }
  float first_height() const override { return height_; }
  double first_turn() const override { return turn_; }
  ViewGrid view_grid(Side from, double turn) const override {
    const double angle = (90.0 * static_cast<int>(from) + turn) * std::numbers::pi / 180;
    const double c = std::abs(std::cos(angle)), s = std::abs(std::sin(angle));
    // Whole sides exactly, the rest rounded up.
    auto whole = [](double v) { return static_cast<int>(std::ceil(v - 1e-9)); };
    return {whole(rows_ * c + columns_ * s), whole(columns_ * c + rows_ * s)};
  }
  bool draws_views(int, int) override { return true; }
  bool draw(const SurfaceView&, Screen&, const std::atomic<uint64_t>&, uint64_t) override {
    return false;
  }

 private:
  int columns_, rows_;
  Side side_;
  double turn_;
  float height_;
};
