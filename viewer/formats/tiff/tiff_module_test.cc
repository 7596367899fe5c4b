// GeoTIFFs written by GDAL and by libtiff, read through zelto-tiff.so as
// the program loads it: those it takes, value for value and word for word
// as GDAL's module reads them and as GDAL itself does; the others left to
// GDAL.
#include <gdal.h>
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "nodata_tag.h"
#include "tiff_loader.h"
#include "viewer/formats/gdal/gdal_loader.h"
#include "viewer/formats/gdal/test_gdal_raster.h"
#include "viewer/formats/raster_read.h"

// The files' recipes name only what differs from the plain one,
// which GCC 12 takes for a forgotten member.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

std::unique_ptr<RasterSource> by_tiff_module(const std::string& file, int band = 0) {
  return open_plain_tiff_from({TIFF_MODULE_PATH}, file, -1, "", band);
}

std::unique_ptr<RasterSource> by_gdal_module(const std::string& file, std::string* err, int band = 0) {
  return open_gdal_raster_from({GDAL_MODULE_PATH}, file, -1, "", band, err);
}

// The whole grid, read in one go.
std::vector<float> read_all(RasterSource& source) {
  std::vector<float> values(static_cast<size_t>(source.rows()) * source.columns(), -1.0f);
  std::string err;
  EXPECT_TRUE(source.read_rows(0, source.rows(), values.data(), &err)) << err;
  return values;
}

// The same floats, bit for bit: both readers make every missing value the
// one quiet NaN.
void expect_same_bits(const std::vector<float>& got, const std::vector<float>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i)
    if (std::bit_cast<uint32_t>(got[i]) != std::bit_cast<uint32_t>(want[i]))
      FAIL() << "at " << i << ": " << got[i] << " for " << want[i];
}

// GDAL's nodata value for the file's first band, or nullopt for none.
std::optional<double> gdal_nodata(const std::string& file) {
  GDALDatasetH dataset = GDALOpen(file.c_str(), GA_ReadOnly);
  EXPECT_NE(dataset, nullptr);
  if (!dataset)
    return std::nullopt;
  int has = 0;
  const double nodata = GDALGetRasterNoDataValue(GDALGetRasterBand(dataset, 1), &has);
  GDALClose(dataset);
  return has ? std::optional<double>(nodata) : std::nullopt;
}

// Values of every kind a band of floats holds: plain ones, the nodata
// value, NaNs, signed zeros, the smallest and largest floats.
std::vector<double> every_kind(int n, double nodata) {
  std::vector<double> values(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    switch (i % 9) {
      case 0: values[i] = nodata; break;
      case 1: values[i] = std::nan(""); break;
      case 2: values[i] = -0.0; break;
      case 3: values[i] = std::numeric_limits<float>::denorm_min(); break;
      case 4: values[i] = std::numeric_limits<float>::max(); break;
      case 5: values[i] = -std::numeric_limits<float>::max(); break;
      default: values[i] = std::sin(i) * 1000.0; break;
    }
  }
  return values;
}

// How a TIFF is written by libtiff, byte by byte as the test asks.
struct TiffRecipe {
  int rows = 7;
  int columns = 5;
  uint32_t rows_per_strip = 2;
  const char* mode = "w";  // with 'b' big-endian, '8' BigTIFF
  std::optional<std::string> nodata;  // GDAL_NODATA's text
  std::function<void(TIFF*)> more;    // tags set after the plain ones
  bool second_page = false;
};

constexpr ttag_t kGdalNodata = 42113;
constexpr ttag_t kPrivateTag = 65000;
char kNodataName[] = "GDALNoDataValue";
char kPrivateName[] = "SomePrivateTag";
const TIFFFieldInfo kWrittenFields[] = {
    {kGdalNodata, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0, kNodataName},
    {kPrivateTag, 1, 1, TIFF_LONG, FIELD_CUSTOM, 1, 0, kPrivateName},
};
TIFFExtendProc outer_extender = nullptr;
void add_written_fields(TIFF* tif) {
  TIFFMergeFieldInfo(tif, kWrittenFields, 2);
  if (outer_extender)
    outer_extender(tif);
}

class TiffModule : public testing::Test {
 protected:
  void SetUp() override {
    GDALAllRegister();
    char dir[] = "/tmp/tiff_module_test.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override { ASSERT_EQ(std::system(("rm -r " + dir_).c_str()), 0); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // Writes the bands, rows x columns, as a GeoTIFF of the type through
  // GDAL's driver, with the creation options, the nodata value and a
  // place on the earth (GeoTIFF's own tags).
  std::string write_gdal(const std::string& name, GDALDataType type, int rows, int columns,
                         const std::vector<std::vector<double>>& bands,
                         std::optional<double> nodata, const std::vector<std::string>& options) {
    const std::string file = path(name);
    write_gdal_raster("GTiff", file, type, rows, columns, bands, nodata, options, true);
    return file;
  }

  // Writes a TIFF of floats by libtiff: value i is i * 0.25, every
  // seventh -9999.
  std::string write_tiff(const std::string& name, const TiffRecipe& recipe) {
    const std::string file = path(name);
    outer_extender = TIFFSetTagExtender(add_written_fields);
    TIFF* tif = TIFFOpen(file.c_str(), recipe.mode);
    EXPECT_NE(tif, nullptr);
    for (int page = 0; page < (recipe.second_page ? 2 : 1); ++page) {
      TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, recipe.columns);
      TIFFSetField(tif, TIFFTAG_IMAGELENGTH, recipe.rows);
      TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
      TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 32);
      TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
      TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
      TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, recipe.rows_per_strip);
      if (recipe.nodata)
        TIFFSetField(tif, kGdalNodata, recipe.nodata->c_str());
      if (recipe.more)
        recipe.more(tif);
      std::vector<float> row(static_cast<size_t>(recipe.columns));
      for (int r = 0; r < recipe.rows; ++r) {
        for (int c = 0; c < recipe.columns; ++c) {
          const int i = r * recipe.columns + c;
          row[c] = i % 7 == 3 ? -9999.0f : static_cast<float>(i) * 0.25f;
        }
        EXPECT_EQ(TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(r), 0), 1);
      }
      EXPECT_EQ(TIFFWriteDirectory(tif), 1);
    }
    TIFFClose(tif);
    TIFFSetTagExtender(outer_extender);
    return file;
  }

  std::string write_bytes(const std::string& name, const std::string& bytes) {
    std::ofstream(path(name), std::ios::binary) << bytes;
    return path(name);
  }

  // That the TIFF module takes the file, and reads it as GDAL's module
  // does and as GDAL does: whole, in pieces that begin and end within
  // strips and across them, and on many threads at once.
  void expect_read_as_gdal_reads(const std::string& file) {
    std::unique_ptr<RasterSource> source = by_tiff_module(file);
    ASSERT_NE(source, nullptr) << "left to GDAL";
    std::string err;
    std::unique_ptr<RasterSource> gdal = by_gdal_module(file, &err);
    ASSERT_NE(gdal, nullptr) << err;
    EXPECT_EQ(source->rows(), gdal->rows());
    EXPECT_EQ(source->columns(), gdal->columns());
    EXPECT_TRUE(source->concurrent());
    EXPECT_EQ(source->notice(), gdal->notice());
    const std::vector<float> want = read_all(*gdal);
    expect_same_bits(want, read_by_gdal(file));
    expect_same_bits(read_all(*source), want);
    const int rows = source->rows();
    const size_t columns = static_cast<size_t>(source->columns());
    for (const int piece : {1, 3, 7}) {
      std::vector<float> got(want.size(), -1.0f);
      for (int first = 0; first < rows; first += piece) {
        const int count = std::min(piece, rows - first);
        ASSERT_TRUE(source->read_rows(first, count, got.data() + first * columns, &err)) << err;
      }
      expect_same_bits(got, want);
    }
    std::vector<float> threaded(want.size(), -1.0f);
    ASSERT_TRUE(read_whole_raster(*source, threaded.data(), 8, &err)) << err;
    expect_same_bits(threaded, want);
  }

  std::string dir_;
};

// The layouts GDAL writes a float band in that are plain strips, with
// GeoTIFF's tags and GDAL's nodata tag.
TEST_F(TiffModule, PlainFloatStripsAreReadAsGdalReadsThem) {
  constexpr int kRows = 23, kColumns = 37;
  const std::vector<double> values = every_kind(kRows * kColumns, -9999);
  const std::vector<std::vector<std::string>> layouts = {
      {"BLOCKYSIZE=5"},
      {"BLOCKYSIZE=1"},
      {"BLOCKYSIZE=23"},
      {"BLOCKYSIZE=100"},
      {"BLOCKYSIZE=4", "BIGTIFF=YES"},
      {"BLOCKYSIZE=6", "INTERLEAVE=PIXEL"},
      {"BLOCKYSIZE=3", "ENDIANNESS=BIG"},
      {"BLOCKYSIZE=2", "ENDIANNESS=BIG", "BIGTIFF=YES"},
  };
  int n = 0;
  for (const std::vector<std::string>& layout : layouts) {
    SCOPED_TRACE(layout.back());
    expect_read_as_gdal_reads(
        write_gdal("plain" + std::to_string(n++) + ".tif", GDT_Float32, kRows, kColumns, {values}, -9999, layout));
  }
  SCOPED_TRACE("without nodata");
  expect_read_as_gdal_reads(write_gdal("none.tif", GDT_Float32, kRows, kColumns, {values}, std::nullopt, {}));
}

TEST_F(TiffModule, FloatStripsWrittenByLibtiffAreReadAsGdalReadsThem) {
  const struct {
    const char* what;
    TiffRecipe recipe;
  } cases[] = {
      {"strips of two rows", {.nodata = "-9999"}},
      {"BigTIFF", {.mode = "w8", .nodata = "-9999"}},
      {"big-endian", {.mode = "wb", .nodata = "-9999"}},
      {"big-endian BigTIFF", {.mode = "wb8"}},
      {"one strip", {.rows_per_strip = 7}},
      {"a strip of more rows than the image", {.rows_per_strip = 4294967295u}},
      {"a wide grid in strips of three rows", {.rows = 40, .columns = 1000, .rows_per_strip = 3}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expect_read_as_gdal_reads(write_tiff("lib" + std::to_string(n++) + ".tif", c.recipe));
  }
}

// Compression, tiles, several bands, other types, several directories, a
// sparse file: all GDAL's to read.
TEST_F(TiffModule, OtherLayoutsAreLeftToGdal) {
  constexpr int kRows = 23, kColumns = 37;
  const std::vector<double> values = every_kind(kRows * kColumns, -9999);
  const struct {
    const char* what;
    GDALDataType type;
    int bands;
    std::vector<std::string> options;
  } cases[] = {
      {"tiles", GDT_Float32, 1, {"TILED=YES", "BLOCKXSIZE=16", "BLOCKYSIZE=16"}},
      {"deflate", GDT_Float32, 1, {"COMPRESS=DEFLATE"}},
      {"lzw with the floats' predictor", GDT_Float32, 1, {"COMPRESS=LZW", "PREDICTOR=3"}},
      {"two bands side by side", GDT_Float32, 2, {"INTERLEAVE=PIXEL"}},
      {"two bands one after the other", GDT_Float32, 2, {"INTERLEAVE=BAND"}},
      {"16-bit integers", GDT_Int16, 1, {}},
      {"doubles", GDT_Float64, 1, {}},
      {"16-bit floats", GDT_Float32, 1, {"NBITS=16"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = write_gdal("other" + std::to_string(n++) + ".tif", c.type, kRows, kColumns,
                                        std::vector<std::vector<double>>(c.bands, values), -9999, c.options);
    EXPECT_EQ(by_tiff_module(file), nullptr);
    std::string err;
    EXPECT_NE(by_gdal_module(file, &err), nullptr) << err;
  }

  // A band after the first is GDAL's to find: of the two bands one after
  // the other, plain strips each.
  const std::string two = path("other4.tif");
  EXPECT_EQ(by_tiff_module(two, 2), nullptr);

  // Overviews and a mask, each a directory after the image's.
  const std::string overviews = write_gdal("overviews.tif", GDT_Float32, kRows, kColumns, {values}, -9999, {});
  GDALDatasetH dataset = GDALOpen(overviews.c_str(), GA_Update);
  ASSERT_NE(dataset, nullptr);
  const int levels[] = {2};
  ASSERT_EQ(GDALBuildOverviews(dataset, "NEAREST", 1, levels, 0, nullptr, nullptr, nullptr), CE_None);
  GDALClose(dataset);
  EXPECT_EQ(by_tiff_module(overviews), nullptr);

  // A sparse file, whose strips never written GDAL fills in.
  const std::string sparse = path("sparse.tif");
  const char* options[] = {"SPARSE_OK=TRUE", "BLOCKYSIZE=2", nullptr};
  GDALClose(GDALCreate(GDALGetDriverByName("GTiff"), sparse.c_str(), 5, 8, 1, GDT_Float32,
                       const_cast<char**>(options)));
  EXPECT_EQ(by_tiff_module(sparse), nullptr);
}

// Tags that change what the bytes mean, that libtiff does not know, or
// that lie about the strips: GDAL's to read.
TEST_F(TiffModule, FilesWithTagsBeyondThePlainOnesAreLeftToGdal) {
  const struct {
    const char* what;
    TiffRecipe recipe;
  } cases[] = {
      {"the low bit first",
       {.more = [](TIFF* tif) { TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB); }}},
      {"two pages", {.second_page = true}},
      {"a private tag", {.more = [](TIFF* tif) { TIFFSetField(tif, kPrivateTag, 7u); }}},
      {"white is zero",
       {.more = [](TIFF* tif) { TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE); }}},
      {"its first row at the bottom",
       {.more = [](TIFF* tif) { TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_BOTLEFT); }}},
      {"a reduced image",
       {.more = [](TIFF* tif) { TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE); }}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = write_tiff("tag" + std::to_string(n++) + ".tif", c.recipe);
    EXPECT_EQ(by_tiff_module(file), nullptr);
    std::string err;
    EXPECT_NE(by_gdal_module(file, &err), nullptr) << err;
  }
}

// The text of GDAL_NODATA, as GDAL writes it and as other hands may: where
// the module takes the file, it has the nodata value GDAL has, and reads
// the file as GDAL's module does; any other text is left to GDAL.
TEST_F(TiffModule, TheNodataTagIsReadAsGdalReadsIt) {
  const char* texts[] = {
      "-9999", "0.25", "-9999.0", "0.1", " 1e5", "   -2.5", "+3", ".5", "5.", "1E-50",
      "-3.4028234663852886e+38", "3.4028235e38", "1.00000005960464477539062500001", "1.000000059604645",
      "nan", "NaN", "-nan", "inf", "-Inf", "infinity", "",
      "1e39", "1e400", "garbage", "   ", "1,5", "5x", "0x10", "\t7", "1.#INF", "-1.#QNAN",
  };
  int n = 0;
  for (const char* text : texts) {
    SCOPED_TRACE(std::string("[") + text + "]");
    const std::string file = write_tiff("nodata" + std::to_string(n++) + ".tif", {.nodata = text});
    const std::optional<double> read = float_band_nodata(text);
    if (!read) {
      EXPECT_EQ(by_tiff_module(file), nullptr);
      continue;
    }
    const std::optional<double> gdal = gdal_nodata(file);
    if (std::isnan(*read)) {
      EXPECT_TRUE(!gdal || std::isnan(*gdal)) << *gdal;
    } else {
      ASSERT_TRUE(gdal);
      EXPECT_EQ(std::bit_cast<uint64_t>(*read), std::bit_cast<uint64_t>(*gdal)) << *read << " " << *gdal;
    }
    expect_read_as_gdal_reads(file);
  }
}

// A PAM file beside the GeoTIFF sets another nodata value over the
// file's, which GDAL's module takes: the module leaves such a file to it,
// and so too where GDAL keeps PAM files elsewhere.
TEST_F(TiffModule, AFileGdalReadsMoreOfIsLeftToGdal) {
  const std::string file = write_tiff("pam.tif", {.nodata = "-9999"});
  ASSERT_NE(by_tiff_module(file), nullptr);
  std::ofstream(file + ".aux.xml") << "<PAMDataset><PAMRasterBand band=\"1\">"
                                      "<NoDataValue>0.25</NoDataValue></PAMRasterBand></PAMDataset>\n";
  EXPECT_EQ(by_tiff_module(file), nullptr);
  std::string err;
  std::unique_ptr<RasterSource> gdal = by_gdal_module(file, &err);
  ASSERT_NE(gdal, nullptr) << err;
  EXPECT_TRUE(std::isnan(read_all(*gdal)[1]));  // 0.25
  ASSERT_EQ(std::remove((file + ".aux.xml").c_str()), 0);
  ASSERT_NE(by_tiff_module(file), nullptr);
  ASSERT_EQ(setenv("GDAL_PAM_PROXY_DIR", dir_.c_str(), 1), 0);
  EXPECT_EQ(by_tiff_module(file), nullptr);
  ASSERT_EQ(unsetenv("GDAL_PAM_PROXY_DIR"), 0);
}

// A file cut short or damaged before it is opened is GDAL's to tell of.
TEST_F(TiffModule, AFileCutShortOrDamagedIsLeftToGdal) {
  // GDAL writes the directory before the strips, so that the file opens
  // and fails at the rows it lacks.
  const std::string cut = write_gdal("cut.tif", GDT_Float32, 100, 200,
                                     {std::vector<double>(100 * 200, 1.0)}, std::nullopt, {});
  ASSERT_NE(by_tiff_module(cut), nullptr);
  ASSERT_EQ(::truncate(cut.c_str(), 40000), 0);
  EXPECT_EQ(by_tiff_module(cut), nullptr);
  std::string err;
  std::unique_ptr<RasterSource> gdal = by_gdal_module(cut, &err);
  ASSERT_NE(gdal, nullptr) << err;
  std::vector<float> values(100 * 200);
  EXPECT_FALSE(gdal->read_rows(0, 100, values.data(), &err));
  const std::string damaged = write_bytes("damaged.tif", std::string("II*\0\x08\0\0\0\xff\xff", 10));
  const std::string headless = write_bytes("headless.tif", std::string("II*\0", 4));
  const std::string empty_directory = write_bytes("empty.tif", std::string("II*\0\x08\0\0\0\0\0\0\0\0\0", 14));
  for (const std::string& file : {damaged, headless, empty_directory}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(by_tiff_module(file), nullptr);
    EXPECT_EQ(by_gdal_module(file, &err), nullptr);
    EXPECT_TRUE(err.starts_with("GTiff: ") || err.starts_with("GDAL: ")) << err;
  }
}

// The reads that fail after the open (the file cut short since, an
// infinity, rows beyond the grid) are told in GDAL's module's words.
TEST_F(TiffModule, FailedReadsAreToldAsGdalsModuleTellsThem) {
  const std::string file = write_tiff("late.tif", {.rows = 6, .columns = 4});
  std::string err;
  std::unique_ptr<RasterSource> source = by_tiff_module(file);
  std::unique_ptr<RasterSource> gdal = by_gdal_module(file, &err);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(gdal, nullptr) << err;
  std::vector<float> rows(6 * 4);
  const struct {
    int first, count;
  } beyond[] = {{5, 2}, {-1, 1}, {0, -1}};
  for (const auto& b : beyond) {
    std::string by_tiff, by_gdal;
    EXPECT_FALSE(source->read_rows(b.first, b.count, rows.data(), &by_tiff));
    EXPECT_FALSE(gdal->read_rows(b.first, b.count, rows.data(), &by_gdal));
    EXPECT_EQ(by_tiff, by_gdal);
  }
  GDALDatasetH dataset = GDALOpen(file.c_str(), GA_ReadOnly);
  ASSERT_NE(dataset, nullptr);
  const off_t second_strip = std::stoll(GDALGetMetadataItem(GDALGetRasterBand(dataset, 1), "BLOCK_OFFSET_0_1", "TIFF"));
  GDALClose(dataset);
  ASSERT_EQ(::truncate(file.c_str(), second_strip + 8), 0);
  ASSERT_TRUE(source->read_rows(0, 2, rows.data(), &err)) << err;
  std::string by_tiff, by_gdal;
  EXPECT_FALSE(source->read_rows(1, 2, rows.data(), &by_tiff));
  EXPECT_FALSE(gdal->read_rows(1, 2, rows.data(), &by_gdal));
  EXPECT_EQ(by_tiff, "GTiff: can not read rows 2 to 3: the file may be cut short or damaged");
  EXPECT_EQ(by_tiff, by_gdal);

  std::vector<double> values(6 * 4, 1.0);
  values[2 * 4 + 3] = -kInf;
  const std::string infinite = write_gdal("inf.tif", GDT_Float32, 6, 4, {values}, std::nullopt, {"BLOCKYSIZE=2"});
  source = by_tiff_module(infinite);
  gdal = by_gdal_module(infinite, &err);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(gdal, nullptr) << err;
  by_tiff.clear();
  by_gdal.clear();
  EXPECT_FALSE(source->read_rows(0, 6, rows.data(), &by_tiff));
  EXPECT_FALSE(gdal->read_rows(0, 6, rows.data(), &by_gdal));
  EXPECT_EQ(by_tiff, "GTiff: the value at row 3, column 4, -inf, is beyond the floats");
  EXPECT_EQ(by_tiff, by_gdal);
}

}  // namespace
