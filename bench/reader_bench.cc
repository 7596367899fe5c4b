// The reader's cores: the number scan, a block's scan, the whole reading of a
// grid's values on one and on several threads, and the rescaling.
#include <benchmark/benchmark.h>
#include <algorithm>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "viewer/read/block_scan.h"
#include "viewer/read/grid_load.h"
#include "grid_text.h"
#include "int_grid.h"
#include "viewer/read/grid_values.h"
#include "viewer/read/normalise.h"
#include "viewer/read/number_scan.h"
#include "viewer/read/parallel_scan.h"

namespace {

const std::string& text_of(int n) {
  static std::string texts[4];
  static const int sizes[4] = {100, 300, 1000, 3000};
  for (int i = 0; i < 4; ++i)
    if (sizes[i] == n) {
      if (texts[i].empty()) texts[i] = grid_text(n);
      return texts[i];
    }
  static std::string other;
  other = grid_text(n);
  return other;
}

// scan_real, value after value, as the reads one by one use it.
void BM_ScanReal(benchmark::State& state) {
  const std::string& text = text_of(300);
  for (auto _ : state) {
    std::string_view rest(text);
    float v = 0;
    while (!rest.empty()) {
      rest.remove_prefix(skip_space(rest));
      Scan scan = scan_real(rest, &v);
      if (scan.length == 0) break;
      rest.remove_prefix(scan.length);
      benchmark::DoNotOptimize(v);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ScanReal);

// The values of `text`, one block, on one thread, for every iteration.
void scan_one_block(benchmark::State& state, const std::string& text) {
  std::vector<float> values;
  std::string scratch;
  for (auto _ : state) {
    values.clear();
    BlockScan scan = scan_block(text, true, values, scratch);
    benchmark::DoNotOptimize(scan);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// One block of a riplo-like grid's text.
void BM_ScanBlock(benchmark::State& state) { scan_one_block(state, text_of(300)); }
BENCHMARK(BM_ScanBlock);

// Reads a grid file's text (from an in-memory file) as the viewer reads it,
// on `threads` scanning threads, 0 for the reads one by one, for every
// iteration of the benchmark.
void read_grid_text(benchmark::State& state, const std::string& text, unsigned threads) {
  std::vector<float> store;
  std::function<void()> on_row = [] {};
  for (auto _ : state) {
    state.PauseTiming();
    int fd = memory_file(text);
    state.ResumeTiming();
    TextSource source(fd, TextSource::kDosText);
    GridHeader header = read_header(source);
    const auto rows = static_cast<size_t>(header.rows);
    const auto columns = static_cast<size_t>(header.columns);
    if (store.size() != rows * columns) store.resize(rows * columns);
    ReadPlan plan;
    plan.threads = threads;
    ValueReport report =
        threads == 0 ? read_values_one_by_one(source, store.data(), rows, columns, on_row)
                     : read_values_in_blocks(source, store.data(), rows, columns, on_row, plan);
    benchmark::DoNotOptimize(report);
    state.PauseTiming();
    close(fd);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The values of an n x n grid file (from an in-memory file), read as the
// viewer reads them: range(0) is n, range(1) the scanning threads, 0 for the
// reads one by one.
void BM_ReadValues(benchmark::State& state) {
  read_grid_text(state, text_of(static_cast<int>(state.range(0))),
                 static_cast<unsigned>(state.range(1)));
}
BENCHMARK(BM_ReadValues)
    ->ArgNames({"n", "threads"})
    ->Args({100, 15})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({1000, 2})
    ->Args({1000, 4})
    ->Args({1000, 8})
    ->Args({1000, 12})
    ->Args({1000, 14})
    ->Args({1000, 15})
    ->Args({3000, 15})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The values of an n x n grid of 1- and 2-digit integers (int_grid.h), the
// shape of much real data, read as the viewer reads them: range(0) is n,
// range(1) the scanning threads.
void BM_ReadIntValues(benchmark::State& state) {
  const long n = state.range(0);
  static std::string text;
  static long made = 0;
  if (made != n) {
    text = int_grid_text(n, n);
    made = n;
  }
  read_grid_text(state, text, static_cast<unsigned>(state.range(1)));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n * n);
}
BENCHMARK(BM_ReadIntValues)
    ->ArgNames({"n", "threads"})
    ->Args({2000, 1})
    ->Args({2000, 2})
    ->Args({2000, 15})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One block of the integer grid's text on one thread.
void BM_ScanIntBlock(benchmark::State& state) {
  static const std::string text = int_grid_text(300, 300);
  scan_one_block(state, text);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 300 * 300);
}
BENCHMARK(BM_ScanIntBlock);

// Rescales an n x n store for every iteration: on `threads` threads, or with
// normalise itself when threads is 0.
void rescale_store(benchmark::State& state, int n, unsigned threads) {
  std::vector<float> raw(static_cast<size_t>(n) * n);
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<float>(i % 1999) * 0.001f - 1.0f;
  // The range as the reader finds it: the store's own floats, widened.
  const auto [lo, hi] = std::minmax_element(raw.begin(), raw.end());
  const long double min = *lo, max = *hi;
  std::vector<float> store;
  for (auto _ : state) {
    state.PauseTiming();
    store = raw;
    state.ResumeTiming();
    if (threads == 0)
      normalise(store.data(), store.size(), min, max);
    else
      normalise_on_threads(store.data(), store.size(), min, max, threads);
    benchmark::DoNotOptimize(store.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * raw.size()));
}

void BM_Normalise(benchmark::State& state) {
  rescale_store(state, static_cast<int>(state.range(0)), 0);
}
BENCHMARK(BM_Normalise)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same, shared out among range(1) threads, as the viewer does it.
void BM_NormaliseOnThreads(benchmark::State& state) {
  rescale_store(state, static_cast<int>(state.range(0)), static_cast<unsigned>(state.range(1)));
}
BENCHMARK(BM_NormaliseOnThreads)
    ->ArgNames({"n", "threads"})
    ->Args({3000, 2})
    ->Args({3000, 15})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// One number of range(0) MiB read from a file through the reads one by one,
// as the values after a block's end and the header are read: a real with
// digits on both sides of its point, and an integer.
const std::string& long_token_text(int mib, bool integer) {
  static std::string text;
  static int made_mib = 0;
  static bool made_integer = false;
  if (made_mib != mib || made_integer != integer) {
    const size_t n = static_cast<size_t>(mib) << 20;
    text.clear();
    text.reserve(n + 1);
    for (size_t i = 0; i < n; ++i) text += static_cast<char>('0' + (i * 7 + 3) % 10);
    if (!integer) text[n / 2] = '.';
    text += ' ';
    made_mib = mib;
    made_integer = integer;
  }
  return text;
}

template <bool kInteger>
void BM_ReadLongToken(benchmark::State& state) {
  const std::string& text = long_token_text(static_cast<int>(state.range(0)), kInteger);
  for (auto _ : state) {
    state.PauseTiming();
    int fd = memory_file(text);
    state.ResumeTiming();
    TextSource source(fd, TextSource::kDosText);
    if constexpr (kInteger) {
      int64_t value = 0;
      benchmark::DoNotOptimize(read_integer(source, &value));
      benchmark::DoNotOptimize(value);
    } else {
      float value = 0;
      benchmark::DoNotOptimize(read_real(source, &value));
      benchmark::DoNotOptimize(value);
    }
    state.PauseTiming();
    close(fd);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
void long_token_sizes(benchmark::internal::Benchmark* b) {
  b->ArgName("MiB")->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_ReadLongToken<false>)->Name("BM_ReadLongReal")->Apply(long_token_sizes);
BENCHMARK(BM_ReadLongToken<true>)->Name("BM_ReadLongInteger")->Apply(long_token_sizes);


// A grid file read whole as the viewer reads it, header, values, range and
// rescaling, into a store taken afresh each time (its pages unmapped, as
// in a run): the file that ZELTO_BENCH_GRID names, skipped without one.
// Held to fewer cores with taskset, it reads on as many threads as a run
// would.
void BM_LoadGridFile(benchmark::State& state) {
  const char* name = std::getenv("ZELTO_BENCH_GRID");
  if (!name || !*name) {
    state.SkipWithError("ZELTO_BENCH_GRID names no grid file");
    return;
  }
  size_t values = 0;
  for (auto _ : state) {
    const int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      state.SkipWithError("the grid file can not be opened");
      return;
    }
    TextSource source(fd, TextSource::kDosText);
    LoadedGrid grid;
    const bool loaded = load_grid(source, name, [](std::string_view) {}, &grid);
    benchmark::DoNotOptimize(grid.values);
    values = static_cast<size_t>(grid.rows) * static_cast<size_t>(grid.columns);
    std::free(grid.values);
    close(fd);
    if (!loaded) {
      state.SkipWithError("the grid file can not be read");
      return;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values));
}
BENCHMARK(BM_LoadGridFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
