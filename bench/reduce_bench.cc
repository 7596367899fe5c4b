// Reducing a grid beyond the largest screen to what that screen shows, on
// one thread and on every core: the cost a 32767 x 32767 grid adds to its run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "viewer/grid_reduce.h"
#include "viewer/split_work.h"

namespace {

// An n x n store of rescaled values, made once for all the runs on it (a
// 32767 x 32767 one is 4 GiB), filled on every core.
const float* store_of(size_t n) {
  static size_t made = 0;
  static std::unique_ptr<float[]> store;
  if (made != n) {
    store.reset();
    store.reset(new float[n * n]);
    split_work(n, std::thread::hardware_concurrency(), [&](size_t begin, size_t end) {
      for (size_t r = begin; r < end; ++r)
        for (size_t c = 0; c < n; ++c)
          store[r * n + c] = 0.05f + static_cast<float>((r * 31 + c * 17) % 1001) / 1000.0f;
    });
    made = n;
  }
  return store.get();
}

// Args: the grid's side, and the threads (0 for one a core).
void BM_ReduceGrid(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  unsigned threads = static_cast<unsigned>(state.range(1));
  if (threads == 0)
    threads = std::thread::hardware_concurrency();
  const float* values = store_of(n);
  const DrawnShape shape = drawn_shape(static_cast<int>(n), static_cast<int>(n), 0);
  std::vector<float> out(static_cast<size_t>(shape.rows) * static_cast<size_t>(shape.columns));
  for (auto _ : state) {
    reduce_grid(values, n, n, out.data(), static_cast<size_t>(shape.rows),
                static_cast<size_t>(shape.columns), threads);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n * n * sizeof(float)));
}
// The memory-bound loop settles in a few runs; each of the large one reads 4 GiB.
BENCHMARK(BM_ReduceGrid)
    ->ArgNames({"n", "threads"})
    ->Args({10000, 1})
    ->Args({10000, 0})
    ->Args({32767, 1})
    ->Args({32767, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(0.5);

}  // namespace
