// A right drag's step between two sides: the 3000 x 3000 grid turned to a
// new angle (resampled, bounded to 3071 rows and columns), alone and with
// the whole turned picture drawn on its screen, as the window's worker
// draws a fitted view.
#include <benchmark/benchmark.h>

#include <atomic>
#include <vector>

#include "grid_text.h"
#include "viewer/grid_rotate.h"
#include "viewer/view_source.h"

namespace {

constexpr int kGrid = 3000;

void BM_RotateGrid(benchmark::State& state) {
  static const std::vector<float> store = grid_store(kGrid);
  const GridRef grid{store.data(), kGrid, kGrid};
  const Turn turn = turn_of(static_cast<double>(state.range(0)));
  const GridRef shape = shape_seen(grid, turn);
  std::vector<float> out(static_cast<size_t>(shape.rows) * shape.columns);
  for (auto _ : state) {
    see_grid(grid, turn, out.data(), static_cast<unsigned>(state.range(1)));
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["places"] = static_cast<double>(out.size());
}
BENCHMARK(BM_RotateGrid)->Args({30, 15})->Args({45, 15})->Args({45, 1})
    ->Unit(benchmark::kMillisecond);

// Each iteration a degree further, so that every frame turns the grid anew.
void BM_TurnedFrame(benchmark::State& state) {
  static const std::vector<float> store = grid_store(kGrid);
  ViewSource source({GridRef{store.data(), kGrid, kGrid}}, 1.0f, Side::kSouth, 1.0f);
  if (!source.draws_views(8004, 6003)) {
    state.SkipWithError("no views of this picture");
    return;
  }
  // The screen of the turned grid at 45 degrees, 3071 x 3071: 8192 x 6144.
  constexpr int kWidth = 8192, kHeight = 6144;
  Screen target{kWidth, kHeight, std::vector<uint8_t>(static_cast<size_t>(kWidth) * kHeight)};
  std::atomic<uint64_t> latest{1};
  int degrees = 40;
  for (auto _ : state) {
    SurfaceView view{Side::kSouth, 1.0f, kWidth, kHeight, 0, 0};
    view.turn = degrees;
    degrees = degrees == 50 ? 40 : degrees + 1;
    if (!source.draw(view, target, latest, 1))
      state.SkipWithError("the frame was not drawn");
    benchmark::DoNotOptimize(target.pixels.data());
  }
}
BENCHMARK(BM_TurnedFrame)->Unit(benchmark::kMillisecond);

}  // namespace
