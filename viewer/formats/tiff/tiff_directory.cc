#include "tiff_directory.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tiff_layout.h"
#include "viewer/formats/gdal/strip_read.h"

namespace {

// The tags GDAL and the GeoTIFF library register with libtiff, defined as
// they define them, so that a GeoTIFF's own tags are no unknown ones. Of
// them the reader looks at GDAL_NODATA alone.
constexpr ttag_t kGdalNodata = 42113;
char kPixelScale[] = "GeoPixelScale";
char kIntergraphMatrix[] = "IntergraphMatrix";
char kTiePoints[] = "GeoTiePoints";
char kTransformation[] = "GeoTransformationMatrix";
char kKeyDirectory[] = "GeoKeyDirectory";
char kDoubleParams[] = "GeoDoubleParams";
char kAsciiParams[] = "GeoASCIIParams";
char kGdalMetadata[] = "GDALMetadata";
char kGdalNodataName[] = "GDALNoDataValue";
char kRpcCoefficients[] = "RPCCoefficient";
const TIFFFieldInfo kGdalFields[] = {
    {33550, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, kPixelScale},
    {33920, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, kIntergraphMatrix},
    {33922, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, kTiePoints},
    {34264, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, kTransformation},
    {34735, -1, -1, TIFF_SHORT, FIELD_CUSTOM, 1, 1, kKeyDirectory},
    {34736, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, kDoubleParams},
    {34737, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0, kAsciiParams},
    {42112, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0, kGdalMetadata},
    {kGdalNodata, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0, kGdalNodataName},
    {50844, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, kRpcCoefficients},
};

TIFFExtendProc outer_extender = nullptr;

void add_gdal_fields(TIFF* tif) {
  TIFFMergeFieldInfo(tif, kGdalFields, sizeof kGdalFields / sizeof kGdalFields[0]);
  if (outer_extender)
    outer_extender(tif);
}

// libtiff's extender of the tags is the whole process's: it is set for
// the open alone, then what was there is set back, so that GDAL, loaded
// later, chains to what it would have found.
class GdalFieldsWhileOpening {
 public:
  GdalFieldsWhileOpening() { outer_extender = TIFFSetTagExtender(add_gdal_fields); }
  ~GdalFieldsWhileOpening() { TIFFSetTagExtender(outer_extender); }
};

// libtiff reads through these, by pread on the reader's own descriptor,
// never mapping the file.
struct Handle {
  int fd;
  uint64_t size;
  uint64_t at = 0;
};

tmsize_t read_proc(thandle_t h, void* out, tmsize_t n) {
  Handle& handle = *static_cast<Handle*>(h);
  if (n < 0 || handle.at > handle.size)
    return -1;
  const uint64_t bytes = std::min<uint64_t>(static_cast<uint64_t>(n), handle.size - handle.at);
  if (!read_bytes(handle.fd, handle.at, bytes, static_cast<char*>(out)))
    return -1;
  handle.at += bytes;
  return static_cast<tmsize_t>(bytes);
}

tmsize_t write_proc(thandle_t, void*, tmsize_t) { return -1; }

toff_t seek_proc(thandle_t h, toff_t offset, int whence) {
  Handle& handle = *static_cast<Handle*>(h);
  const uint64_t from = whence == SEEK_CUR ? handle.at : whence == SEEK_END ? handle.size : 0;
  // A step back comes as a huge unsigned one, which wraps to the place
  // asked for; a place past the end reads nothing.
  handle.at = from + offset;
  return handle.at;
}

int close_proc(thandle_t) { return 0; }

toff_t size_proc(thandle_t h) { return static_cast<Handle*>(h)->size; }

int map_proc(thandle_t, void**, toff_t*) { return 0; }

void unmap_proc(thandle_t, void*, toff_t) {}

// Every error and warning libtiff gives about the file marks it, and is
// printed nowhere.
int complain(TIFF*, void* complained, const char*, const char*, va_list) {
  *static_cast<bool*>(complained) = true;
  return 1;
}

template <typename T>
std::optional<T> tag(TIFF* tif, ttag_t which) {
  T value{};
  if (TIFFGetField(tif, which, &value) != 1)
    return std::nullopt;
  return value;
}

TiffImage image_of(TIFF* tif) {
  TiffImage image;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &image.width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &image.length);
  image.samples = tag<uint16_t>(tif, TIFFTAG_SAMPLESPERPIXEL);
  image.bits = tag<uint16_t>(tif, TIFFTAG_BITSPERSAMPLE);
  image.sample_format = tag<uint16_t>(tif, TIFFTAG_SAMPLEFORMAT);
  image.compression = tag<uint16_t>(tif, TIFFTAG_COMPRESSION);
  image.photometric = tag<uint16_t>(tif, TIFFTAG_PHOTOMETRIC);
  image.fill_order = tag<uint16_t>(tif, TIFFTAG_FILLORDER);
  image.orientation = tag<uint16_t>(tif, TIFFTAG_ORIENTATION);
  image.predictor = tag<uint16_t>(tif, TIFFTAG_PREDICTOR);
  image.subfile_type = tag<uint32_t>(tif, TIFFTAG_SUBFILETYPE);
  image.rows_per_strip = tag<uint32_t>(tif, TIFFTAG_ROWSPERSTRIP);
  uint16_t count = 0;
  uint16_t* extra = nullptr;
  if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &extra) == 1)
    image.extra_samples = count;
  uint64_t* sub_images = nullptr;
  count = 0;
  image.has_sub_images = TIFFGetField(tif, TIFFTAG_SUBIFD, &count, &sub_images) == 1 && count > 0;
  image.tiled = TIFFIsTiled(tif) != 0;
  image.in_host_order = TIFFIsByteSwapped(tif) == 0;
  image.last_directory = TIFFLastDirectory(tif) != 0;
  // The strips of an image too large for the reader are never looked at.
  if (!image.tiled && image.length <= kLargestTiffSide) {
    const uint32_t strips = TIFFNumberOfStrips(tif);
    image.offsets.reserve(strips);
    image.sizes.reserve(strips);
    for (uint32_t strip = 0; strip < strips; ++strip) {
      int failed = 0;
      image.offsets.push_back(TIFFGetStrileOffsetWithErr(tif, strip, &failed));
      image.sizes.push_back(TIFFGetStrileByteCountWithErr(tif, strip, &failed));
      if (failed) {
        image.offsets.clear();
        image.sizes.clear();
        break;
      }
    }
  }
  return image;
}

// Whether libtiff reads the first row of the first strip and of the last
// as their bytes are in the file, turned to the host's order where the
// file keeps the other.
bool rows_read_alike(TIFF* tif, int fd, const StripLayout& layout) {
  const uint64_t row_bytes = static_cast<uint64_t>(layout.columns) * layout.value_bytes;
  if (static_cast<uint64_t>(TIFFScanlineSize64(tif)) != row_bytes)
    return false;
  std::vector<char> by_libtiff(row_bytes);
  std::vector<float> by_pread(static_cast<size_t>(layout.columns));
  const int strips = static_cast<int>(layout.offsets.size());
  for (const int strip : {0, strips - 1}) {
    const uint32_t row = static_cast<uint32_t>(strip * layout.strip_rows);
    if (TIFFReadScanline(tif, by_libtiff.data(), row, 0) != 1 ||
        !read_bytes(fd, layout.offsets[static_cast<size_t>(strip)], row_bytes,
                    reinterpret_cast<char*>(by_pread.data())))
      return false;
    if (layout.swapped)
      swap_bytes(by_pread.data(), by_pread.size());
    if (std::memcmp(by_libtiff.data(), by_pread.data(), row_bytes) != 0)
      return false;
  }
  return true;
}

}  // namespace

std::optional<PlainTiff> read_plain_tiff(int fd, uint64_t file_bytes) {
  bool complained = false;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options)
    return std::nullopt;
  TIFFOpenOptionsSetErrorHandlerExtR(options, complain, &complained);
  TIFFOpenOptionsSetWarningHandlerExtR(options, complain, &complained);
  Handle handle{fd, file_bytes};
  TIFF* tif = nullptr;
  {
    const GdalFieldsWhileOpening fields;
    // Read only ("r"), never mapped ("m"), its strips as the file has them
    // rather than one large strip cut up ("c").
    tif = TIFFClientOpenExt("", "rmc", &handle, read_proc, write_proc, seek_proc, close_proc,
                            size_proc, map_proc, unmap_proc, options);
  }
  TIFFOpenOptionsFree(options);
  if (!tif)
    return std::nullopt;
  std::optional<PlainTiff> plain;
  if (!complained) {
    if (std::optional<StripLayout> layout = plain_float_strips(image_of(tif), file_bytes)) {
      char* nodata = nullptr;
      PlainTiff found{std::move(*layout), std::nullopt};
      if (TIFFGetField(tif, kGdalNodata, &nodata) == 1 && nodata)
        found.nodata_text = nodata;
      if (rows_read_alike(tif, fd, found.layout) && !complained)
        plain = std::move(found);
    }
  }
  TIFFClose(tif);
  return plain;
}
