// One frame of the window's views: the 3000 x 3000 grid's picture (its
// screen 8004 x 6003) looked at twice as close, a 1280 x 960 window's part
// of it from the middle, drawn again from the grid as the window's worker
// draws it; from the south, and from the east once the grid is turned.
#include <benchmark/benchmark.h>

#include <atomic>
#include <vector>

#include "grid_text.h"
#include "viewer/view_source.h"

namespace {

constexpr int kGrid = 3000, kScreenWidth = 8004, kScreenHeight = 6003;
constexpr int kWindowWidth = 1280, kWindowHeight = 960, kZoom = 2;

void BM_ViewFrame(benchmark::State& state) {
  static const std::vector<float> store = grid_store(kGrid);
  const Side from = static_cast<Side>(state.range(0));
  ViewSource source({GridRef{store.data(), kGrid, kGrid}}, 1.0f, Side::kSouth, 1.0f);
  if (!source.draws_views(kScreenWidth, kScreenHeight)) {
    state.SkipWithError("no views of this picture");
    return;
  }
  const int64_t width = int64_t{kScreenWidth} * kZoom, height = int64_t{kScreenHeight} * kZoom;
  const SurfaceView view{from, 1.0f, width, height, (width - kWindowWidth) / 2,
                         (height - kWindowHeight) / 2};
  Screen target{kWindowWidth, kWindowHeight,
                std::vector<uint8_t>(static_cast<size_t>(kWindowWidth) * kWindowHeight)};
  std::atomic<uint64_t> latest{1};
  source.draw(view, target, latest, 1);  // the grid's top, and the turn, once
  for (auto _ : state) {
    if (!source.draw(view, target, latest, 1))
      state.SkipWithError("the frame was not drawn");
    benchmark::DoNotOptimize(target.pixels.data());
  }
}
BENCHMARK(BM_ViewFrame)->Arg(static_cast<int>(Side::kSouth))->Arg(static_cast<int>(Side::kEast))
    ->Unit(benchmark::kMillisecond);

}  // namespace
