// Frames of the window's views, 1280 x 960 each, drawn from the grid as the
// window's worker draws them, on every core the process may use:
//
// - the 3000 x 3000 grid (its screen 8004 x 6003), from the south and the
//   east: the whole picture on a screen the window's size, and the window's
//   part from the middle of the screen two and eight times as large;
// - the same grid turned 30 degrees, on its turned grid's screen, the
//   whole and two and eight times as close;
// - a 32767 x 32767 grid made in memory (its first picture reduced to
//   4095 x 3071 on 8192 x 6144), from the south, the whole and one, two,
//   four and eight times as close;
//
// each once the grid's pyramid is made; and the making of the pyramid of a
// 10000 x 10000 and of the 32767 x 32767 grid.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/cores.h"
#include "base/parts.h"
#include "generator/grid_lines.h"
#include "grid_text.h"
#include "viewer/grid_pyramid.h"
#include "viewer/grid_reduce.h"
#include "viewer/view_source.h"

namespace {

constexpr int kWindowWidth = 1280, kWindowHeight = 960;

// riplo's sin(x * y) on an n x n grid rescaled from -1 to 1 onto 0.05 to
// 1.05, on every core: the values, not the file, of a grid too large to
// keep as text.
const float* big_grid(int n) {
  static std::unique_ptr<float, void (*)(void*)> kept{nullptr, std::free};
  static int kept_n = 0;
  if (kept_n != n) {
    kept.reset();
    const size_t count = static_cast<size_t>(n) * static_cast<size_t>(n);
    kept.reset(static_cast<float*>(std::malloc(count * sizeof(float))));
    if (!kept)
      return nullptr;
    const float step = kRippleSpan / static_cast<float>(n - 1);
    const unsigned parts = usable_cores();
    float* values = kept.get();
    run_in_parts(parts, [&](unsigned part) {
      for (size_t i = n * size_t{part} / parts; i < n * size_t{part + 1} / parts; ++i)
        for (size_t j = 0; j < static_cast<size_t>(n); ++j)
          values[i * n + j] = 0.55f + 0.5f * ripple_value(static_cast<float>(j) * step,
                                                          static_cast<float>(i) * step);
    });
    kept_n = n;
  }
  return kept.get();
}

// The view a window of 1280 x 960 asks at `zoom` times the first picture's
// screen, from its middle; zoom 0: the whole picture laid out on a screen
// the window's size.
SurfaceView frame_view(Side from, int zoom, int64_t screen_width, int64_t screen_height) {
  if (zoom == 0)
    return {from, 1.0f, kWindowWidth, kWindowHeight, 0, 0};
  const int64_t width = screen_width * zoom, height = screen_height * zoom;
  return {from, 1.0f, width, height, (width - kWindowWidth) / 2, (height - kWindowHeight) / 2};
}

void draw_frames(benchmark::State& state, ViewSource& source, const SurfaceView& view) {
  Screen target{kWindowWidth, kWindowHeight,
                std::vector<uint8_t>(static_cast<size_t>(kWindowWidth) * kWindowHeight)};
  std::atomic<uint64_t> latest{1};
  // The grid's top, and the turn, once.
  if (!source.draw(view, target, latest, 1)) {
    state.SkipWithError("the frame was not drawn");
    return;
  }
  for (auto _ : state) {
    if (!source.draw(view, target, latest, 1))
      state.SkipWithError("the frame was not drawn");
    benchmark::DoNotOptimize(target.pixels.data());
  }
  state.counters["level"] = static_cast<double>(source.level_for(view));
}

void BM_ViewFrame(benchmark::State& state) {
  constexpr int kGrid = 3000, kScreenWidth = 8004, kScreenHeight = 6003;
  static const std::vector<float> store = grid_store(kGrid);
  const Side from = static_cast<Side>(state.range(0));
  ViewSource source({GridRef{store.data(), kGrid, kGrid}}, 1.0f, Side::kSouth, 1.0f);
  if (!source.draws_views(kScreenWidth, kScreenHeight) || !source.build_pyramid(usable_cores())) {
    state.SkipWithError("no views of this picture");
    return;
  }
  draw_frames(state, source, frame_view(from, static_cast<int>(state.range(1)), kScreenWidth,
                                        kScreenHeight));
}
BENCHMARK(BM_ViewFrame)
    ->ArgNames({"from", "zoom"})
    ->ArgsProduct({{static_cast<int>(Side::kSouth), static_cast<int>(Side::kEast)}, {0, 2, 8}})
    ->Unit(benchmark::kMillisecond);

// The same grid turned between two sides, `degrees` on from the south:
// its turned grid, 3071 x 3071 (the places spread a little to keep within
// the largest screen), has the screen 8192 x 6144. The first frame turns
// the level it is drawn from; the frames after it, as a window's pans and
// zooms at one angle, draw from that level's turned grid, kept.
void BM_TurnedViewFrame(benchmark::State& state) {
  constexpr int kGrid = 3000, kScreenWidth = 8192, kScreenHeight = 6144;
  static const std::vector<float> store = grid_store(kGrid);
  ViewSource source({GridRef{store.data(), kGrid, kGrid}}, 1.0f, Side::kSouth, 1.0f);
  if (!source.draws_views(8004, 6003) || !source.build_pyramid(usable_cores())) {
    state.SkipWithError("no views of this picture");
    return;
  }
  SurfaceView view =
      frame_view(Side::kSouth, static_cast<int>(state.range(1)), kScreenWidth, kScreenHeight);
  view.turn = static_cast<double>(state.range(0));
  draw_frames(state, source, view);
}
BENCHMARK(BM_TurnedViewFrame)
    ->ArgNames({"degrees", "zoom"})
    ->ArgsProduct({{30}, {0, 2, 8}})
    ->Unit(benchmark::kMillisecond);

void BM_BigViewFrame(benchmark::State& state) {
  constexpr int kGrid = 32767, kScreenWidth = 8192, kScreenHeight = 6144;
  const float* grid = big_grid(kGrid);
  const DrawnShape first = drawn_shape(kGrid, kGrid, 0);
  std::vector<float> reduced(static_cast<size_t>(first.rows) * first.columns);
  if (!grid) {
    state.SkipWithError("no memory for the grid");
    return;
  }
  reduce_grid(grid, kGrid, kGrid, reduced.data(), first.rows, first.columns, usable_cores());
  ViewSource source({GridRef{grid, kGrid, kGrid}, GridRef{reduced.data(), first.rows, first.columns}},
                    1.0f, Side::kSouth, 1.0f);
  if (!source.draws_views(kScreenWidth, kScreenHeight) || !source.build_pyramid(usable_cores())) {
    state.SkipWithError("no views of this picture");
    return;
  }
  draw_frames(state, source,
              frame_view(Side::kSouth, static_cast<int>(state.range(0)), kScreenWidth, kScreenHeight));
}
BENCHMARK(BM_BigViewFrame)
    ->ArgName("zoom")
    ->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(8)
    ->Unit(benchmark::kMillisecond);

// The pyramid made whole, as the window's source makes it after the first
// picture, but at the views' priority.
void BM_PyramidBuild(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const float* grid = big_grid(n);
  if (!grid) {
    state.SkipWithError("no memory for the grid");
    return;
  }
  const std::atomic<bool> stop{false};
  for (auto _ : state) {
    GridPyramid pyramid({grid, n, n});
    if (!pyramid.build(usable_cores(), stop))
      state.SkipWithError("no memory for the pyramid");
    benchmark::DoNotOptimize(pyramid.values(0));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n * int64_t{n} * 4);
}
BENCHMARK(BM_PyramidBuild)->Arg(10000)->Arg(32767)->Unit(benchmark::kMillisecond);

}  // namespace
