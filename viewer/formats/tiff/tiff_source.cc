#include "tiff_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>
#include <optional>
#include <utility>

#include "gdal_side_files.h"
#include "nodata_tag.h"
#include "tiff_directory.h"
#include "viewer/formats/gdal/band_values.h"
#include "viewer/formats/gdal/strip_read.h"

namespace {

// The name GDAL's GeoTIFF driver goes by, which begins its messages: the
// failures of a read are told in the same words as GDAL's reader tells
// those of the same strips.
const std::string kFormat = "GTiff";

class TiffSource final : public RasterSource {
 public:
  TiffSource(int fd, StripLayout layout, std::optional<float> nodata)
      : fd_(fd), layout_(std::move(layout)), nodata_(nodata) {}
  ~TiffSource() override { ::close(fd_); }

  int rows() const override { return layout_.rows; }
  int columns() const override { return layout_.columns; }
  bool concurrent() const override { return true; }

  bool read_rows(int first, int count, float* out, std::string* err) override {
    if (!rows_within(kFormat, layout_.rows, first, count, err))
      return false;
    return count == 0 || read_strip_floats(fd_, layout_, first, count, nodata_, kFormat, out, err);
  }

 private:
  const int fd_;
  const StripLayout layout_;  // with every strip's offset
  const std::optional<float> nodata_;
};

}  // namespace

std::unique_ptr<RasterSource> open_plain_tiff_source(const std::string& path, int band) {
  if (band != 0 && band != 1)
    return nullptr;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return nullptr;
  struct stat file;
  std::optional<PlainTiff> plain;
  if (::fstat(fd, &file) == 0 && S_ISREG(file.st_mode) && !gdal_may_read_beside(path))
    plain = read_plain_tiff(fd, static_cast<uint64_t>(file.st_size));
  // GDAL's band gives the tag's value as its nodata value, which the
  // floats are compared with as a float.
  std::optional<double> nodata = std::numeric_limits<double>::quiet_NaN();
  if (plain && plain->nodata_text)
    nodata = float_band_nodata(plain->nodata_text->c_str());
  if (!plain || !nodata) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<TiffSource>(fd, std::move(plain->layout), nodata_as<float>(*nodata));
}
