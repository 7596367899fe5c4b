// The GDAL reader's part of a run: loading its module and GDAL, opening a
// raster, and reading a 10000 x 10000 float32 uncompressed GeoTIFF whole
// into floats, on one thread and on every core, once the file is cached;
// and the same through the TIFF module, which reads such a file without
// GDAL.
#include <benchmark/benchmark.h>
#include <gdal.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "viewer/formats/gdal/gdal_loader.h"
#include "viewer/formats/tiff/tiff_loader.h"

namespace {

constexpr int kSide = 10000;

// The file, written once into a directory of its own that goes at exit.
const std::string& big_tiff() {
  static const std::string path = [] {
    static char dir[] = "/tmp/gdal_bench.XXXXXX";
    if (!mkdtemp(dir))
      std::abort();
    std::atexit([] { std::system((std::string("rm -r ") + dir).c_str()); });
    std::string file = std::string(dir) + "/big.tif";
    GDALAllRegister();
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GTiff"), file.c_str(), kSide, kSide, 1,
                                      GDT_Float32, nullptr);
    std::vector<float> row(kSide);
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x)
        row[x] = static_cast<float>((x ^ y) % 1000) * 0.5f;
      if (GDALRasterIO(band, GF_Write, 0, y, kSide, 1, row.data(), kSide, 1, GDT_Float32, 0, 0) !=
          CE_None)
        std::abort();
    }
    GDALClose(dataset);
    return file;
  }();
  return path;
}

std::unique_ptr<RasterSource> by_gdal(benchmark::State& state) {
  std::string err;
  std::unique_ptr<RasterSource> source =
      open_gdal_raster_from({GDAL_MODULE_PATH}, big_tiff(), -1, "", 0, &err);
  if (!source)
    state.SkipWithError(err.c_str());
  return source;
}

#ifdef TIFF_MODULE_PATH
std::unique_ptr<RasterSource> by_tiff(benchmark::State& state) {
  std::unique_ptr<RasterSource> source = open_plain_tiff_from({TIFF_MODULE_PATH}, big_tiff(), -1, "", 0);
  if (!source)
    state.SkipWithError("the TIFF module left the file to GDAL");
  return source;
}
#endif

using Open = std::unique_ptr<RasterSource> (*)(benchmark::State&);

// Opening alone: after the first, the module and its libraries are loaded
// already.
template <Open open>
void BM_Open(benchmark::State& state) {
  big_tiff();
  // The first open loads the module and its libraries: libgdal and its
  // drivers', or libtiff and its own.
  static double first_open_ms = [&] {
    const auto start = std::chrono::steady_clock::now();
    open(state);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }();
  state.counters["first_open_ms"] = first_open_ms;
  for (auto _ : state)
    benchmark::DoNotOptimize(open(state));
}
// The TIFF module first, so that its first open loads libtiff, not GDAL's
// module before it.
#ifdef TIFF_MODULE_PATH
BENCHMARK(BM_Open<by_tiff>)->Name("BM_TiffOpen")->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_Open<by_gdal>)->Name("BM_GdalOpen")->Unit(benchmark::kMillisecond);

// Opening and reading every row, in state.range(0) slices of rows, one
// thread each, as a reader filling the store from a concurrent source does.
template <Open open>
void BM_ReadWhole(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  std::vector<float> values(static_cast<size_t>(kSide) * kSide);
  big_tiff();
  for (auto _ : state) {
    std::unique_ptr<RasterSource> source = open(state);
    if (!source)
      break;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
      workers.emplace_back([&, t] {
        const int first = kSide * t / threads, end = kSide * (t + 1) / threads;
        std::string err;
        if (!source->read_rows(first, end - first, values.data() + static_cast<size_t>(first) * kSide, &err))
          std::abort();
      });
    for (std::thread& worker : workers)
      worker.join();
    benchmark::DoNotOptimize(values.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide * 4);
}
#ifdef TIFF_MODULE_PATH
BENCHMARK(BM_ReadWhole<by_tiff>)
    ->Name("BM_TiffReadWhole")
    ->Arg(1)
    ->Arg(static_cast<int>(std::thread::hardware_concurrency()))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif
BENCHMARK(BM_ReadWhole<by_gdal>)
    ->Name("BM_GdalReadWhole")
    ->Arg(1)
    ->Arg(static_cast<int>(std::thread::hardware_concurrency()))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
