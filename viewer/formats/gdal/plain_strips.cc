/*
 * Decides whether a GeoTIFF band can be read with pread instead of through GDAL, and finds where
 * the strips of given rows lie. plain_strips tests a dataset once and returns a layout without
 * offsets. strips_for_rows then copies that shape for each read and looks up offsets for just the
 * strips the rows touch, so the shared shape is never changed. nullopt from either sends the
 * caller to GDAL's own reading.
 */
#include "plain_strips.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// A block's item of GDAL's "TIFF" metadata for the band, as a number;
// nullopt where GDAL gives none or not a number.
std::optional<uint64_t> block_item(GDALRasterBandH band, const char* item, int strip) {
  char name[48];
  // A strip spans the full width, so the block's column is 0 and its row is the strip: strip 7
  // gives BLOCK_OFFSET_0_7.
  std::snprintf(name, sizeof name, "BLOCK_%s_0_%d", item, strip);
  const char* text = GDALGetMetadataItem(band, name, "TIFF");
  if (!text)
    return std::nullopt;
  const std::string_view digits(text);
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars stops at the first character that is no digit, so "12x" would pass as 12 without
  // the check on end.
  if (ec != std::errc() || end != digits.data() + digits.size())
    return std::nullopt;
  return value;
}

// Whether the TIFF's header says its values are in the host's order.
bool in_host_order(int fd) {
  char head[2];
  if (::pread(fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head))
    return false;
  const std::string_view order(head, sizeof head);
  // The floats are used as they lie in the file, with no byte swapping, so the two orders must
  // agree.
  return std::endian::native == std::endian::little ? order == "II" : order == "MM";
}

}  // namespace

std::optional<StripLayout> strips_for_rows(GDALRasterBandH band, const StripLayout& shape,
                                           int first, int count) {
  StripLayout layout = shape;
  layout.first_strip = first / layout.strip_rows;
  // One past the last strip touched. With 10 rows a strip, rows 25 to 34 need strips 2 and 3, so
  // end is 34 / 10 + 1 = 4. count must be at least 1.
  const int end = (first + count - 1) / layout.strip_rows + 1;
  layout.offsets.clear();
  layout.offsets.reserve(static_cast<size_t>(end - layout.first_strip));
  for (int strip = layout.first_strip; strip < end; ++strip) {
    const std::optional<uint64_t> offset = block_item(band, "OFFSET", strip);
    const std::optional<uint64_t> size = block_item(band, "SIZE", strip);
    if (!offset || !size || !strip_holds_rows(layout, strip, *offset, *size))
      return std::nullopt;
    layout.offsets.push_back(*offset);
  }
  return layout;
}

std::optional<StripLayout> plain_strips(GDALDatasetH dataset, int band_number, int fd) {
  GDALRasterBandH band = GDALGetRasterBand(dataset, band_number);
  // NBITS is set where samples are stored in another width than their type, such as 16-bit floats
  // reported as Float32.
  if (std::strcmp(GDALGetDriverShortName(GDALGetDatasetDriver(dataset)), "GTiff") != 0 ||
      GDALGetMetadataItem(dataset, "COMPRESSION", "IMAGE_STRUCTURE") ||
      GDALGetMetadataItem(band, "NBITS", "IMAGE_STRUCTURE") ||
      GDALGetRasterDataType(band) != GDT_Float32 || !in_host_order(fd))
    return std::nullopt;
  StripLayout layout;
  layout.rows = GDALGetRasterYSize(dataset);
  layout.columns = GDALGetRasterXSize(dataset);
  layout.value_bytes = sizeof(float);
  int block_columns = 0;
  GDALGetBlockSize(band, &block_columns, &layout.strip_rows);
  // At least one row a strip also keeps strips_for_rows from dividing by zero.
  if (block_columns != layout.columns || layout.strip_rows < 1)
    return std::nullopt;
  struct stat file;
  if (::fstat(fd, &file) != 0)
    return std::nullopt;
  layout.file_bytes = static_cast<uint64_t>(file.st_size);

  // The first row and the last, read both ways, hold the same bytes.
  const uint64_t row_bytes = static_cast<uint64_t>(layout.columns) * layout.value_bytes;
  for (const int row : {0, layout.rows - 1}) {
    const std::optional<StripLayout> strip = strips_for_rows(band, layout, row, 1);
    if (!strip)
      return std::nullopt;
    const ByteRun run = strip_runs(*strip, row, 1).front();
    std::vector<float> by_gdal(static_cast<size_t>(layout.columns));
    std::vector<float> by_pread(by_gdal.size());
    // memcmp compares bits, so equal NaNs match and 0 differs from -0.
    if (GDALRasterIO(band, GF_Read, 0, row, layout.columns, 1, by_gdal.data(), layout.columns, 1,
                     GDT_Float32, 0, 0) != CE_None ||
        !read_bytes(fd, run.offset, row_bytes, reinterpret_cast<char*>(by_pread.data())) ||
        std::memcmp(by_gdal.data(), by_pread.data(), row_bytes) != 0)
      return std::nullopt;
  }
  return layout;
}
