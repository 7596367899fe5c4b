// The readers of the other grid formats: a 10000 x 10000 float32 .npy read
// from its mapping on one thread and on all, and a 2000 x 2000 CSV.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "csv_source.h"
#include "npy_source.h"
#include "raster_read.h"
#include "test_files.h"

namespace {

// Built on the first call and kept until exit, so later benchmarks reuse it. The whole file, some
// 400 MB of floats, is put together in memory before TempFile takes it.
const TempFile& npy_file() {
  static const TempFile file = [] {
    const int side = 10000;
    // The dictionary is padded with blanks so that 10 bytes of preamble, the header and its
    // newline fill a multiple of 64: 67 characters get 50 blanks, and the floats begin at byte
    // 128.
    std::string header = "{'descr': '<f4', 'fortran_order': False, 'shape': (10000, 10000), }";
    while ((10 + header.size() + 1) % 64) header += ' ';
    header += '\n';
    std::string bytes = "\x93NUMPY\x01";
    // Appended on its own, as a zero inside the literal would end the string there.
    bytes += '\0';
    // The header's length, low byte first: 118 gives the bytes 118 and 0.
    bytes += static_cast<char>(header.size() & 0xff);
    bytes += static_cast<char>(header.size() >> 8);
    bytes += header;
    std::vector<float> row(side);
    for (int r = 0; r < side; ++r) {
      for (int c = 0; c < side; ++c) row[c] = static_cast<float>((r * 31 + c * 17) % 1000) * 0.01f;
      bytes.append(reinterpret_cast<const char*>(row.data()), row.size() * sizeof(float));
    }
    return TempFile(bytes);
  }();
  return file;
}

const TempFile& csv_file() {
  static const TempFile file = [] {
    std::string text;
    char cell[32];
    for (int r = 0; r < 2000; ++r)
      for (int c = 0; c < 2000; ++c) {
        // Values run from -3 to 6.99; row 0, column 1 gives 17 * 0.01 - 3 = -2.83. The last column
        // ends the line instead of adding a comma.
        std::snprintf(cell, sizeof cell, "%.6g%c", ((r * 31 + c * 17) % 1000) * 0.01 - 3,
                      c == 1999 ? '\n' : ',');
        text += cell;
      }
    return TempFile(text);
  }();
  return file;
}

// Opens the file and reads it whole into a store that is already there, as
// the program's is, on the given number of threads.
void read_file(benchmark::State& state, const TempFile& file, RasterOpen open) {
  const unsigned threads = state.range(0) ? static_cast<unsigned>(state.range(0))
                                          : std::thread::hardware_concurrency();
  std::vector<float> store;
  size_t bytes = 0;
  for (auto _ : state) {
    // The parameter open hides the system call, hence the ::. The descriptor is closed before a
    // row is read, so the source can't count on it afterwards.
    const int fd = ::open(file.path().c_str(), O_RDONLY | O_CLOEXEC);
    std::string err;
    auto source = open(file.path(), fd, "", 0, &err);
    ::close(fd);
    if (!source) {
      state.SkipWithError(err.c_str());
      return;
    }
    // Only the first pass allocates and fills the store; later ones find it at its size. Neither
    // is timed.
    state.PauseTiming();
    store.resize(static_cast<size_t>(source->rows()) * source->columns(), 1.0f);
    state.ResumeTiming();
    if (!read_whole_raster(*source, store.data(), threads, &err)) {
      state.SkipWithError(err.c_str());
      return;
    }
    benchmark::DoNotOptimize(store.data());
    bytes = store.size() * sizeof(float);
  }
  state.counters["threads"] = threads;
  // Counts the floats stored, not the file's bytes: 16,000,000 a pass for the CSV.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_ReadNpy10000(benchmark::State& state) { read_file(state, npy_file(), open_npy); }
BENCHMARK(BM_ReadNpy10000)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadCsv2000(benchmark::State& state) { read_file(state, csv_file(), open_csv); }
BENCHMARK(BM_ReadCsv2000)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
