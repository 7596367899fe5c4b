#include "gdal_source.h"

#include <fcntl.h>
#include <gdal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "band_values.h"
#include "gdal_drivers.h"
#include "gdal_errors.h"
#include "plain_strips.h"
#include "strip_read.h"
#include "subdatasets.h"

namespace {

constexpr int kLargestSide = 32767;

// How a band's values are read: as floats where each of them is one
// exactly, else as a type that holds each exactly, converted and checked
// afterwards.
enum class ReadAs { kFloat, kDouble, kInt64, kUInt64 };

std::optional<ReadAs> read_as(GDALDataType type) {
  switch (type) {
    case GDT_Byte:
    case GDT_UInt16:
    case GDT_Int16:
    case GDT_Float32:
      return ReadAs::kFloat;
    case GDT_UInt32:
    case GDT_Int32:
    case GDT_Float64:
      return ReadAs::kDouble;
#if GDAL_VERSION_NUM >= GDAL_COMPUTE_VERSION(3, 5, 0)
    case GDT_Int64:
      return ReadAs::kInt64;
    case GDT_UInt64:
      return ReadAs::kUInt64;
#endif
#if GDAL_VERSION_NUM >= GDAL_COMPUTE_VERSION(3, 7, 0)
    case GDT_Int8:
      return ReadAs::kFloat;
#endif
    default:
      return std::nullopt;
  }
}

// The band's nodata value, in each form a read compares with.
struct Nodata {
  std::optional<float> as_float;
  std::optional<double> as_double;
  std::optional<int64_t> as_int64;
  std::optional<uint64_t> as_uint64;
};

Nodata nodata_of(GDALRasterBandH band, ReadAs as) {
  Nodata nodata;
  int has = 0;
#if GDAL_VERSION_NUM >= GDAL_COMPUTE_VERSION(3, 5, 0)
  // A 64-bit integer's nodata is given whole: as a double it could match
  // its neighbours too.
  if (as == ReadAs::kInt64) {
    const int64_t value = GDALGetRasterNoDataValueAsInt64(band, &has);
    if (has)
      nodata.as_int64 = value;
    return nodata;
  }
  if (as == ReadAs::kUInt64) {
    const uint64_t value = GDALGetRasterNoDataValueAsUInt64(band, &has);
    if (has)
      nodata.as_uint64 = value;
    return nodata;
  }
#endif
  const double value = GDALGetRasterNoDataValue(band, &has);
  if (has) {
    nodata.as_float = nodata_as<float>(value);
    nodata.as_double = nodata_as<double>(value);
  }
  return nodata;
}

GDALDatasetH open_raster(const std::string& name, const char* const* drivers) {
  return GDALOpenEx(name.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, drivers, nullptr, nullptr);
}

class GdalSource final : public RasterSource {
 public:
  GdalSource(GDALDatasetH dataset, std::string name, std::string format, int band, int rows,
             int columns, ReadAs as, Nodata nodata, std::string notice, int fd,
             std::optional<StripLayout> strips)
      : name_(std::move(name)),
        format_(std::move(format)),
        driver_(GDALGetDriverShortName(GDALGetDatasetDriver(dataset))),
        band_(band),
        rows_(rows),
        columns_(columns),
        as_(as),
        nodata_(nodata),
        notice_(std::move(notice)),
        fd_(fd),
        strips_(std::move(strips)),
        free_{dataset} {}

  ~GdalSource() override {
    for (GDALDatasetH dataset : free_)
      GDALClose(dataset);
    if (fd_ >= 0)
      ::close(fd_);
  }

  int rows() const override { return rows_; }
  int columns() const override { return columns_; }
  bool concurrent() const override { return true; }
  std::string notice() const override { return notice_; }

  bool read_rows(int first, int count, float* out, std::string* err) override {
    if (!rows_within(format_, rows_, first, count, err))
      return false;
    if (count == 0)
      return true;
    GdalFailure failure;
    GDALDatasetH dataset = take_dataset();
    if (!dataset) {
      *err = format_ + ": can not open the file again for reading: " +
             failure.reason("GDAL gave no reason");
      return false;
    }
    bool read = false;
    try {
      GDALRasterBandH raster = GDALGetRasterBand(dataset, band_);
      read = strips_ ? read_strips(raster, first, count, out, failure, err)
                     : read_into(raster, first, count, out, failure, err);
    } catch (const std::bad_alloc&) {
      *err = format_ + ": out of memory for reading rows";
    }
    give_back(dataset);
    return read;
  }

 private:
  // A dataset of the caller's own: GDAL's handles may not be used by two
  // threads at once, so each read takes one that no other read holds, and
  // opens another where all are taken.
  GDALDatasetH take_dataset() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (!free_.empty()) {
        GDALDatasetH dataset = free_.back();
        free_.pop_back();
        return dataset;
      }
    }
    const char* const drivers[] = {driver_.c_str(), nullptr};
    return open_raster(name_, drivers);
  }

  void give_back(GDALDatasetH dataset) {
    std::lock_guard<std::mutex> hold(lock_);
    try {
      free_.push_back(dataset);
    } catch (const std::bad_alloc&) {
      GDALClose(dataset);
    }
  }

  // The rows of a band kept as plain strips, read by pread straight into
  // `out`, then made the store's values in place; through GDAL where one of
  // their strips is not as the others.
  bool read_strips(GDALRasterBandH band, int first, int count, float* out,
                   const GdalFailure& failure, std::string* err) {
    const std::optional<StripLayout> strips = strips_for_rows(band, *strips_, first, count);
    if (!strips)
      return read_into(band, first, count, out, failure, err);
    return read_strip_floats(fd_, *strips, first, count, nodata_.as_float, format_, out, err);
  }

  bool read_band(GDALRasterBandH band, int first, int count, void* out, GDALDataType type,
                 const GdalFailure& failure, std::string* err) {
    if (GDALRasterIO(band, GF_Read, 0, first, columns_, count, out, columns_, count, type, 0, 0) ==
        CE_None)
      return true;
    *err = format_ + ": can not read rows " + std::to_string(first + 1) + " to " +
           std::to_string(first + count) + ": " +
           failure.reason("the read failed; the file may be cut short or damaged");
    return false;
  }

  // Reads through a buffer of T, a block of rows at a time, converting
  // into `out`.
  template <typename T>
  bool read_wide(GDALRasterBandH band, int first, int count, float* out, GDALDataType type,
                 std::optional<T> nodata, const GdalFailure& failure, std::string* err) {
    const int block = std::max(1, static_cast<int>((size_t{1} << 20) / sizeof(T) / columns_));
    std::vector<T> values(static_cast<size_t>(std::min(block, count)) * columns_);
    for (int row = first; row < first + count; row += block) {
      const int rows = std::min(block, first + count - row);
      if (!read_band(band, row, rows, values.data(), type, failure, err))
        return false;
      float* into = out + static_cast<size_t>(row - first) * columns_;
      const int bad = band_values_to_floats(values.data(), rows * columns_, nodata, into);
      if (bad >= 0) {
        *err = beyond_the_floats(format_, row, columns_, static_cast<size_t>(bad),
                                 static_cast<double>(values[bad]));
        return false;
      }
    }
    return true;
  }

  bool read_into(GDALRasterBandH band, int first, int count, float* out,
                 const GdalFailure& failure, std::string* err) {
    switch (as_) {
      case ReadAs::kFloat: {
        if (!read_band(band, first, count, out, GDT_Float32, failure, err))
          return false;
        return floats_in_place(format_, first, count, columns_, nodata_.as_float, out, err);
      }
      case ReadAs::kDouble:
        return read_wide<double>(band, first, count, out, GDT_Float64, nodata_.as_double, failure, err);
#if GDAL_VERSION_NUM >= GDAL_COMPUTE_VERSION(3, 5, 0)
      case ReadAs::kInt64:
        return read_wide<int64_t>(band, first, count, out, GDT_Int64, nodata_.as_int64, failure, err);
      case ReadAs::kUInt64:
        return read_wide<uint64_t>(band, first, count, out, GDT_UInt64, nodata_.as_uint64, failure, err);
#else
      default:
        return false;
#endif
    }
    return false;
  }

  const std::string name_;    // what each dataset is opened by
  const std::string format_;  // the driver that took the file, for messages
  const std::string driver_;  // the one that opens name_
  const int band_;
  const int rows_;
  const int columns_;
  const ReadAs as_;
  const Nodata nodata_;
  const std::string notice_;
  const int fd_;  // the file, where its strips are read by pread; else -1
  const std::optional<StripLayout> strips_;  // their shape, without offsets
  std::mutex lock_;
  std::vector<GDALDatasetH> free_;
};

std::string plural(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Closes the dataset it holds unless it is let go.
struct DatasetHold {
  GDALDatasetH dataset;
  ~DatasetHold() {
    if (dataset)
      GDALClose(dataset);
  }
  GDALDatasetH release() { return std::exchange(dataset, nullptr); }
};

std::unique_ptr<RasterSource> open_checked(const std::string& path, int band_asked, std::string* err) {
  GdalFailure failure;
  DatasetHold file{open_raster(path, nullptr)};
  if (!file.dataset) {
    if (GDALDriverH driver = GDALIdentifyDriverEx(path.c_str(), GDAL_OF_RASTER, nullptr, nullptr))
      *err = std::string(GDALGetDriverShortName(driver)) + ": " +
             failure.reason("the file can not be read");
    else
      *err = "GDAL: " + failure.reason("the file is in no raster format that GDAL reads");
    return nullptr;
  }
  const std::string format = GDALGetDriverShortName(GDALGetDatasetDriver(file.dataset));
  if (band_asked < 0) {
    *err = format + ": there is no band " + std::to_string(band_asked) + ": bands count from 1";
    return nullptr;
  }

  // A file of several grids and no band of its own is shown by one of them.
  std::string name = path;
  std::string notice;
  DatasetHold grid{file.release()};
  if (GDALGetRasterCount(grid.dataset) == 0) {
    const std::vector<Subdataset> subdatasets =
        subdatasets_in(GDALGetMetadata(grid.dataset, "SUBDATASETS"));
    const std::optional<size_t> chosen = subdataset_to_show(subdatasets);
    if (!chosen) {
      *err = format + ": the file holds no raster band";
      return nullptr;
    }
    const Subdataset& shown = subdatasets[*chosen];
    GDALClose(grid.release());
    failure.clear();
    grid.dataset = open_raster(shown.name, nullptr);
    if (!grid.dataset) {
      *err = format + ": can not open its grid " + shown.name + ": " +
             failure.reason("GDAL gave no reason");
      return nullptr;
    }
    name = shown.name;
    notice = format + ": the file holds " + plural(static_cast<int>(subdatasets.size()), "grid", "grids") +
             "; showing " + shown.name + (shown.description.empty() ? "" : ", " + shown.description);
  }

  const int bands = GDALGetRasterCount(grid.dataset);
  const int band = band_asked == 0 ? 1 : band_asked;
  if (band > bands) {
    *err = format + ": there is no band " + std::to_string(band) + ": the " +
           (name == path ? "file" : "grid") + " has " + plural(bands, "band", "bands");
    return nullptr;
  }
  if (!notice.empty())
    notice += " (band " + std::to_string(band) + " of " + std::to_string(bands) + ")";

  const int columns = GDALGetRasterXSize(grid.dataset);
  const int rows = GDALGetRasterYSize(grid.dataset);
  if (columns > kLargestSide || rows > kLargestSide || columns < 1 || rows < 1) {
    *err = format + ": the raster is " + std::to_string(columns) + " columns by " + std::to_string(rows) +
           " rows; zelto reads from 1 to " + std::to_string(kLargestSide) + " of each";
    return nullptr;
  }
  GDALRasterBandH raster = GDALGetRasterBand(grid.dataset, band);
  const GDALDataType type = GDALGetRasterDataType(raster);
  const std::optional<ReadAs> as = read_as(type);
  if (!as) {
    const char* kind = GDALDataTypeIsComplex(type) ? "complex values" : "values";
    *err = format + ": band " + std::to_string(band) + " holds " + kind + " of type " +
           GDALGetDataTypeName(type) + ", which zelto can not draw";
    return nullptr;
  }
  const Nodata nodata = nodata_of(raster, *as);
  // A file of one grid whose band is kept as plain strips has them read by
  // pread, at the offsets GDAL gives.
  int fd = name == path ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
  std::optional<StripLayout> strips;
  if (fd >= 0) {
    strips = plain_strips(grid.dataset, band, fd);
    if (!strips)
      fd = (::close(fd), -1);
  }
  auto source = std::make_unique<GdalSource>(grid.dataset, name, format, band, rows, columns, *as,
                                             nodata, notice, fd, std::move(strips));
  grid.release();
  return source;
}

}  // namespace

std::unique_ptr<RasterSource> open_gdal_source(const std::string& path, int band, std::string* err) {
  start_gdal();
  try {
    // A file that begins as a TIFF and that the GeoTIFF driver alone can
    // not show is opened again by all of them, and told as they tell it.
    if (register_drivers_for(path)) {
      if (std::unique_ptr<RasterSource> source = open_checked(path, band, err))
        return source;
      register_all_drivers();
      err->clear();
    }
    return open_checked(path, band, err);
  } catch (const std::bad_alloc&) {
    *err = "GDAL: out of memory for opening the file";
    return nullptr;
  }
}
