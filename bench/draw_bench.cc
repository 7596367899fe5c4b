// The renderer's cores: the row layout, fillpoly's rasteriser, the column
// runs of the rows, and the whole draw of a grid, row by row as the viewer
// draws it, held and drawn front to back as fillpoly does, on a 640 x 480
// screen and on the largest.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "graphics/raster/column_runs.h"
#include "graphics/devices/shared/png_file.h"
#include "graphics/raster/profile_fill.h"
#include "graphics/raster/raster.h"
#include "graphics/screen.h"
#include "graphics/screen_memory.h"
#include "graphics/raster/stacked_rows.h"
#include "grid_text.h"
#include "viewer/row_feed.h"
#include "viewer/row_layout.h"

namespace {

constexpr FillStyle kStyle = {{0, 0, 0, 0, 0, 0, 0, 0}, 15, 0};

struct Picture {
  Screen screen;
  Viewport clip;
  // The screen's memory as the library takes it, huge pages for a big one.
  Picture(int width, int height)
      : screen{width, height, new_screen_pixels(static_cast<size_t>(width) * height)},
        clip{0, 0, width - 1, height - 1} {}
};

const std::vector<float>& store_of(int n) {
  static std::vector<float> stores[4];
  static const int sizes[4] = {100, 300, 1000, 3000};
  for (int i = 0; i < 4; ++i)
    if (sizes[i] == n) {
      if (stores[i].empty()) stores[i] = grid_store(n);
      return stores[i];
    }
  static std::vector<float> other;
  other = grid_store(n);
  return other;
}

// draw_surface's loop: each row's polygon laid out and filled through
// fillpoly's stack of held rows as fillpolys takes them (laid out, looked
// at and held on every core, the first that does not join the stack on its
// own), or in painter's order one by one, laid out ahead on other threads
// for a large grid.
void draw(Picture& p, const std::vector<float>& store, int n, float answer,
          std::vector<int16_t>& points, bool painter = false) {
  const auto maxx = static_cast<int16_t>(p.screen.width - 1);
  const auto maxy = static_cast<int16_t>(p.screen.height - 1);
  const auto dim = static_cast<int16_t>(n);
  SurfaceLayout layout = lay_out_surface(maxx, maxy, dim, dim, 1.0f / answer);
  points.resize(2 * (static_cast<size_t>(n) + 2));
  const size_t count = static_cast<size_t>(n) + 2;
  static StackedRows held;
  // The first stack is drawn on the screen just cleared, as the library
  // tells it, so that it need not write the background colour.
  std::optional<uint8_t> under = 0;
  const auto draw_held = [&] {
    if (held.empty()) return;
    held.draw(p.screen, 0, under);
    under.reset();
  };
  const auto lay_out = [&](size_t y1, int16_t* row) {
    lay_out_row(layout, static_cast<int16_t>(y1),
                store.data() + y1 * static_cast<size_t>(n), dim, row);
  };
  if (painter) {
    RowFeed rows(layout, store.data(), dim, dim, points.data());
    for (int16_t y1 = 0; y1 < dim; ++y1)
      fill_polygon(p.screen, p.clip, count, rows.row(y1), kStyle, 15);
    return;
  }
  for (size_t y1 = 0; y1 < static_cast<size_t>(dim);) {
    const size_t took = held.push_many(p.clip, kStyle, 15, dim - y1, count,
                                       [&](size_t k, int16_t* row) { lay_out(y1 + k, row); });
    if (took > 0) {
      y1 += took;
      continue;
    }
    lay_out(y1++, points.data());
    const StackedRows::Survey survey = StackedRows::survey(count, points.data());
    if (survey.holds) {
      if (!held.joins(p.clip, kStyle, 15, count)) draw_held();
      if (held.push(p.clip, kStyle, 15, count, points.data(), survey)) continue;
    }
    draw_held();
    fill_polygon(p.screen, p.clip, count, points.data(), kStyle, 15);
    under.reset();
  }
  draw_held();
}

// The whole picture of an n x n grid at the answer range(1) / 10, on a
// screen range(2) x range(3) (640 x 480 where not given), after clearing
// it as the viewer does.
void draw_surface_bench(benchmark::State& state, bool painter) {
  const int n = static_cast<int>(state.range(0));
  const float answer = static_cast<float>(state.range(1)) / 10.0f;
  const std::vector<float>& store = store_of(n);
  const bool sized = state.range(2) > 0;
  Picture p(sized ? static_cast<int>(state.range(2)) : 640,
            sized ? static_cast<int>(state.range(3)) : 480);
  std::vector<int16_t> points;
  for (auto _ : state) {
    std::fill(p.screen.pixels.begin(), p.screen.pixels.end(), 0);
    draw(p, store, n, answer, points, painter);
    benchmark::DoNotOptimize(p.screen.pixels.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n * n);
}
void BM_DrawSurface(benchmark::State& state) { draw_surface_bench(state, false); }
BENCHMARK(BM_DrawSurface)
    ->ArgNames({"n", "answer_x10", "width", "height"})
    ->Args({100, 10, 0, 0})
    ->Args({100, 20, 0, 0})
    ->Args({300, 10, 0, 0})
    ->Args({1000, 10, 0, 0})
    ->Args({3000, 10, 0, 0})
    ->Args({1000, 10, 2668, 2001})
    ->Args({3000, 10, 8192, 6144})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The same in painter's order, each row filled whole as it comes: what the
// held rows save.
void BM_DrawSurfacePainter(benchmark::State& state) { draw_surface_bench(state, true); }
BENCHMARK(BM_DrawSurfacePainter)
    ->ArgNames({"n", "answer_x10", "width", "height"})
    ->Args({100, 10, 0, 0})
    ->Args({1000, 10, 2668, 2001})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The stage between the grid and the drawing: every row of an n x n grid
// laid out, looked at and held, as fillpolys holds them on range(4)
// threads (0: as many as the cores and the work call for), on a screen
// range(2) x range(3) at answer range(1) / 10; then let go of undrawn.
void BM_HoldRows(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<float>& store = store_of(n);
  const auto dim = static_cast<int16_t>(n);
  const auto width = static_cast<int16_t>(state.range(2)), height = static_cast<int16_t>(state.range(3));
  const SurfaceLayout layout =
      lay_out_surface(static_cast<int16_t>(width - 1), static_cast<int16_t>(height - 1), dim, dim,
                      10.0f / static_cast<float>(state.range(1)));
  const Viewport clip{0, 0, width - 1, height - 1};
  const size_t count = static_cast<size_t>(n) + 2;
  StackedRows held;
  for (auto _ : state) {
    const size_t took = held.push_many(clip, kStyle, 15, dim, count, [&](size_t y1, int16_t* row) {
      lay_out_row(layout, static_cast<int16_t>(y1), store.data() + y1 * static_cast<size_t>(n),
                  dim, row);
    }, static_cast<unsigned>(state.range(4)));
    if (took != static_cast<size_t>(dim)) state.SkipWithError("a row was not held");
    benchmark::DoNotOptimize(held.held_bytes());
    held.drop();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n * n);
}
BENCHMARK(BM_HoldRows)
    ->ArgNames({"n", "answer_x10", "width", "height", "threads"})
    ->Args({1000, 10, 2668, 2001, 0})
    ->Args({1000, 10, 2668, 2001, 1})
    ->Args({3000, 10, 8192, 6144, 0})
    ->Args({3000, 10, 8192, 6144, 1})
    ->Args({3000, 10, 8192, 6144, 2})
    ->Args({3000, 10, 8192, 6144, 4})
    ->Args({3000, 10, 8192, 6144, 8})
    ->Args({3000, 10, 640, 480, 0})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The rows held drawn alone, front to back in bands on range(4) threads
// (0: as the draw chooses), on the screen just cleared.
void BM_DrawHeld(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<float>& store = store_of(n);
  const auto dim = static_cast<int16_t>(n);
  Picture p(static_cast<int>(state.range(2)), static_cast<int>(state.range(3)));
  const SurfaceLayout layout = lay_out_surface(
      static_cast<int16_t>(p.screen.width - 1), static_cast<int16_t>(p.screen.height - 1), dim,
      dim, 10.0f / static_cast<float>(state.range(1)));
  const size_t count = static_cast<size_t>(n) + 2;
  StackedRows held;
  for (auto _ : state) {
    state.PauseTiming();
    std::fill(p.screen.pixels.begin(), p.screen.pixels.end(), 0);
    held.push_many(p.clip, kStyle, 15, dim, count, [&](size_t y1, int16_t* row) {
      lay_out_row(layout, static_cast<int16_t>(y1), store.data() + y1 * static_cast<size_t>(n),
                  dim, row);
    });
    state.ResumeTiming();
    held.draw(p.screen, static_cast<unsigned>(state.range(4)), uint8_t{0});
    benchmark::DoNotOptimize(p.screen.pixels.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n * n);
}
BENCHMARK(BM_DrawHeld)
    ->ArgNames({"n", "answer_x10", "width", "height", "threads"})
    ->Args({1000, 10, 2668, 2001, 0})
    ->Args({3000, 10, 8192, 6144, 0})
    ->Args({3000, 10, 8192, 6144, 1})
    ->Args({3000, 10, 8192, 6144, 2})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The row layout alone, for every row of an n x n grid at s = 1.
void BM_LayOutRows(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<float>& store = store_of(n);
  const auto dim = static_cast<int16_t>(n);
  SurfaceLayout layout = lay_out_surface(639, 479, dim, dim, 1.0f);
  std::vector<int16_t> points(2 * (static_cast<size_t>(n) + 2));
  for (auto _ : state) {
    for (int16_t y1 = 0; y1 < dim; ++y1) {
      lay_out_row(layout, y1, store.data() + static_cast<size_t>(y1) * n, dim, points.data());
      benchmark::DoNotOptimize(points.data());
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n * n);
}
BENCHMARK(BM_LayOutRows)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

// The column runs alone, without writing them, of every row of an n x n grid
// at s = 1 on the 640 x 480 screen, the row layout included. Grids of more
// than 319 columns have no room between them there, so their rows are no
// row profiles.
void BM_ColumnRuns(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<float>& store = store_of(n);
  const auto dim = static_cast<int16_t>(n);
  SurfaceLayout layout = lay_out_surface(639, 479, dim, dim, 1.0f);
  const size_t count = static_cast<size_t>(n) + 2;
  std::vector<int16_t> points(2 * count);
  std::vector<int16_t> top(640), bottom(640);
  lay_out_row(layout, 0, store.data(), dim, points.data());
  if (!is_row_profile(count, points.data())) state.SkipWithError("the rows are no row profiles");
  for (auto _ : state) {
    for (int16_t y1 = 0; y1 < dim; ++y1) {
      lay_out_row(layout, y1, store.data() + static_cast<size_t>(y1) * n, dim, points.data());
      const ColumnSpan span = profile_columns(count, points.data(), 640);
      profile_column_runs(count, points.data(), span, 480, top.data(), bottom.data());
      benchmark::DoNotOptimize(top.data());
      benchmark::DoNotOptimize(bottom.data());
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n * n);
}
BENCHMARK(BM_ColumnRuns)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

// One polygon of range(0) + 2 points: a row profile of that many columns
// drawn across a 1920 x 1080 screen, its vertices a few pixels apart, so
// that every scanline crosses many of its edges.
void BM_FillPolygon(benchmark::State& state) {
  const int columns = static_cast<int>(state.range(0));
  Picture p(1920, 1080);
  std::vector<int16_t> points;
  points.push_back(0);
  points.push_back(1000);
  for (int c = 0; c < columns; ++c) {
    points.push_back(static_cast<int16_t>(c * 1919 / std::max(1, columns - 1)));
    points.push_back(static_cast<int16_t>(100 + (c * 7919) % 800));
  }
  points.push_back(1919);
  points.push_back(1000);
  for (auto _ : state) {
    fill_polygon(p.screen, p.clip, points.size() / 2, points.data(), kStyle, 15);
    benchmark::DoNotOptimize(p.screen.pixels.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * columns);
}
BENCHMARK(BM_FillPolygon)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The png device's encoding of the n x n grid's picture at s = 1 on a
// screen range(1) x range(2), written to /dev/null so that only the
// encoding is timed.
void BM_WritePng(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Picture p(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
  std::vector<int16_t> points;
  draw(p, store_of(n), n, 1.0f, points);
  const int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  std::string reason;
  for (auto _ : state) {
    if (!write_png(fd, p.screen, &reason)) {
      state.SkipWithError(reason.c_str());
      break;
    }
  }
  close(fd);
}
BENCHMARK(BM_WritePng)
    ->ArgNames({"n", "width", "height"})
    ->Args({100, 640, 480})
    ->Args({1000, 640, 480})
    ->Args({1000, 2668, 2001})
    ->Args({3000, 8192, 6144})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
