// Rasters of each format GDAL reads, made here with GDAL's own writers or
// byte by byte, read back through zelto-gdal.so as the program loads it.
#include <gdal.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "gdal_loader.h"
#include "test_gdal_raster.h"

namespace {

constexpr float kNoValue = std::numeric_limits<float>::quiet_NaN();

// Gives each test a new directory under /tmp and deletes it with its files afterwards, so that two
// tests can both use a name such as cut.tif. The writers put a file there and return its full
// path, which open then reads through the built module.
class GdalModule : public testing::Test {
 protected:
  void SetUp() override {
    // The tests make files with GDAL in this process too, and GDALGetDriverByName finds only
    // drivers that are registered.
    GDALAllRegister();
    // mkdtemp writes the name it chose over the six Xs, so the template has to be an array that
    // can be changed.
    char dir[] = "/tmp/gdal_module_test.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override { ASSERT_EQ(std::system(("rm -r " + dir_).c_str()), 0); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  static std::unique_ptr<RasterSource> open(const std::string& file, int band, std::string* err) {
    // The empty head stands for a file of which nothing has been read; the module ignores the
    // descriptor. Going in by the list of paths passes over open_plain_tiff, so that TIFFs reach
    // the GDAL module as well.
    return open_gdal_raster_from({GDAL_MODULE_PATH}, file, -1, "", band, err);
  }

  // Writes the values, rows x columns, as band after band of a raster of
  // the type, through GDAL's driver (by a copy of a raster in memory where
  // the driver only copies).
  std::string write(const char* driver, const std::string& name, GDALDataType type, int rows,
                    int columns, const std::vector<std::vector<double>>& bands,
                    std::optional<double> nodata = std::nullopt,
                    const std::vector<std::string>& options = {}) {
    const std::string file = path(name);
    write_gdal_raster(driver, file, type, rows, columns, bands, nodata, options);
    return file;
  }

  std::string write_bytes(const std::string& name, const std::string& bytes) {
    // The string's length bounds what is written, so zero bytes go through. The unnamed stream is
    // closed at the end of this statement, before the caller gets the path.
    std::ofstream(path(name), std::ios::binary) << bytes;
    return path(name);
  }

  std::string dir_;
};

// The whole grid, read in one go.
std::vector<float> read_all(RasterSource& source) {
  // Filled with -1 so that a cell the source leaves alone does not pass for a zero. The cast comes
  // before the product, which is thus worked out in size_t.
  std::vector<float> values(static_cast<size_t>(source.rows()) * source.columns(), -1.0f);
  std::string err;
  EXPECT_TRUE(source.read_rows(0, source.rows(), values.data(), &err)) << err;
  return values;
}

// A NaN is unequal even to itself, so where one is wanted any NaN will do, and every other cell
// must be equal. The sizes are asserted first, since that leaves the function before a shorter
// `got` could be read past its end.
void expect_values(const std::vector<float>& got, const std::vector<float>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    if (std::isnan(want[i]))
      EXPECT_TRUE(std::isnan(got[i])) << "at " << i << ": " << got[i];
    else
      EXPECT_EQ(got[i], want[i]) << "at " << i;
  }
}

std::vector<float> as_floats(const std::vector<double>& values) {
  return std::vector<float>(values.begin(), values.end());
}

// The big-endian bytes of 16-bit values, as SRTM tiles and PGM files hold them.
std::string big_endian(const std::vector<int>& values) {
  std::string bytes;
  for (int v : values) {
    // The high byte goes first: -32768 becomes 80 00 and 40000 becomes 9c 40, in hexadecimal.
    bytes += static_cast<char>((v >> 8) & 0xff);
    bytes += static_cast<char>(v & 0xff);
  }
  return bytes;
}

TEST_F(GdalModule, GeoTiffsOfFloatsAndShortsKeepTheirValuesAndNodataIsNoValue) {
  const double nan = std::nan("");
  // The nodata value has to be compared in the band's own precision. In the UInt32 case it is
  // 16777216, and the value 16777217 beside it becomes that very float when converted; compared
  // after the conversion, it would be lost as no value. In the Float64 case 1e-300 is too small
  // for a float and becomes 0 rather than being refused.
  struct Case {
    GDALDataType type;
    std::vector<double> values;
    double nodata;
    std::vector<float> want;
  } cases[] = {
      {GDT_Float32, {1.5, -9999, nan, 0.1, -2, 3e38}, -9999,
       {1.5f, kNoValue, kNoValue, 0.1f, -2, 3e38f}},
      {GDT_Int16, {-32768, 7, 32767, -1, 0, 12}, -32768, {kNoValue, 7, 32767, -1, 0, 12}},
      {GDT_Float64, {1e-300, 2.5, -7, 0.1, 1e30, -1e30}, 2.5,
       {0.0f, kNoValue, -7, 0.1f, 1e30f, -1e30f}},
      {GDT_UInt32, {4294967295.0, 16777217, 1, 2, 3, 4}, 16777216,
       {4294967295.0f, 16777216.0f, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    const std::string file =
        write("GTiff", std::string(GDALGetDataTypeName(c.type)) + ".tif", c.type, 2, 3, {c.values}, c.nodata);
    std::string err;
    std::unique_ptr<RasterSource> source = open(file, 0, &err);
    ASSERT_NE(source, nullptr) << err;
    EXPECT_EQ(source->rows(), 2);
    EXPECT_EQ(source->columns(), 3);
    EXPECT_TRUE(source->concurrent());
    EXPECT_EQ(source->notice(), "");
    SCOPED_TRACE(GDALGetDataTypeName(c.type));
    expect_values(read_all(*source), c.want);
    // A later row alone.
    std::vector<float> row(3);
    // The buffer starts with the first row asked for, so row 1 lands at row[0] and is compared
    // with the last three values wanted.
    ASSERT_TRUE(source->read_rows(1, 1, row.data(), &err)) << err;
    expect_values(row, std::vector<float>(c.want.begin() + 3, c.want.end()));
  }
}

// GeoTIFFs of floats in each layout: the plain strips that are read by
// pread, and those GDAL reads (tiles, compression, big-endian values, bands
// side by side, a single strip), each read in pieces that begin and end
// within strips and across them, band 2 of two.
TEST_F(GdalModule, GeoTiffFloatsReadAlikeInEveryLayout) {
  // Neither side is a multiple of the block sizes, except for the strip of all 23 rows and the
  // strips of one: strips of 5 rows leave a last one of 3, and tiles of 16 x 16 are cut off at the
  // right and at the bottom.
  constexpr int kRows = 23;
  constexpr int kColumns = 37;
  constexpr double kNodata = -9999;
  std::vector<std::vector<double>> bands(2, std::vector<double>(kRows * kColumns));
  for (int i = 0; i < kRows * kColumns; ++i) {
    bands[0][i] = i * 0.5;
    // Multiples of 11 hold the nodata value, and the other multiples of 13 a NaN. The rest lie
    // between -120 and 0.001, well away from -9999: cell 12, for one, is 12 * -1.25 + 0.001 =
    // -14.999.
    bands[1][i] = (i % 11 == 0) ? kNodata : (i % 13 == 0) ? std::nan("") : (i % 97) * -1.25 + 1e-3;
  }
  std::vector<float> want(bands[1].begin(), bands[1].end());
  // The cells that are NaN already equal nothing and stay as they are.
  for (float& v : want)
    if (v == static_cast<float>(kNodata))
      v = kNoValue;
  // With INTERLEAVE=PIXEL the values of the two bands alternate within a strip, so a row of band 2
  // is not one run of bytes in the file. The other layouts keep each band in blocks of its own.
  const std::vector<std::vector<std::string>> layouts = {
      {"INTERLEAVE=BAND", "BLOCKYSIZE=5"},
      {"INTERLEAVE=BAND", "BLOCKYSIZE=1"},
      {"INTERLEAVE=BAND", "BLOCKYSIZE=23"},
      {"INTERLEAVE=BAND", "BLOCKYSIZE=6", "ENDIANNESS=BIG"},
      {"INTERLEAVE=BAND", "TILED=YES", "BLOCKXSIZE=16", "BLOCKYSIZE=16"},
      {"INTERLEAVE=BAND", "BLOCKYSIZE=5", "COMPRESS=DEFLATE"},
      {"INTERLEAVE=BAND", "BLOCKYSIZE=5", "COMPRESS=LZW", "PREDICTOR=3"},
      {"INTERLEAVE=PIXEL", "BLOCKYSIZE=4"},
  };
  int n = 0;
  for (const std::vector<std::string>& layout : layouts) {
    std::string what;
    for (const std::string& option : layout)
      what += option + " ";
    SCOPED_TRACE(what);
    const std::string file =
        write("GTiff", "layout" + std::to_string(n++) + ".tif", GDT_Float32, kRows, kColumns, bands,
              kNodata, layout);
    // The same grid is asked of read_by_gdal before the module is opened, which tells a wrong file
    // or a wrong `want` from a fault in the module.
    expect_values(read_by_gdal(file, 2), want);
    std::string err;
    std::unique_ptr<RasterSource> source = open(file, 2, &err);
    ASSERT_NE(source, nullptr) << err;
    expect_values(read_all(*source), want);
    // With strips of 5 rows, pieces of 3 take rows 0 to 2 inside the first strip and rows 3 to 5
    // across its end. The last piece begins at row 21 and is cut to the 2 rows left.
    for (const int piece : {1, 3, 7}) {
      // A new buffer for each size of piece, so that values from the size before can not hide a
      // row that was not read.
      std::vector<float> got(want.size(), -1.0f);
      for (int first = 0; first < kRows; first += piece) {
        const int count = std::min(piece, kRows - first);
        ASSERT_TRUE(source->read_rows(first, count, got.data() + first * kColumns, &err)) << err;
      }
      expect_values(got, want);
    }
  }
}

// A sparse GeoTIFF whose middle strips were never written: the rows in
// them are read through GDAL, which fills them with the nodata value, and
// those of the strips that are there by pread.
TEST_F(GdalModule, GeoTiffStripsNeverWrittenAreReadThroughGdal) {
  constexpr int kRows = 8;
  constexpr int kColumns = 5;
  const std::string file = path("sparse.tif");
  // Eight rows in strips of two make four strips. SPARSE_OK lets those that are never written stay
  // out of the file.
  const char* options[] = {"SPARSE_OK=TRUE", "BLOCKYSIZE=2", nullptr};
  GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GTiff"), file.c_str(), kColumns, kRows, 1,
                                    GDT_Float32, const_cast<char**>(options));
  ASSERT_NE(dataset, nullptr) << CPLGetLastErrorMsg();
  GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
  // The nodata value is the number that the buffers below are filled with. The missing strips must
  // come out as NaN, so a cell left unread fails just as a nodata value left unconverted does.
  GDALSetRasterNoDataValue(band, -1);
  std::vector<float> strip(2 * kColumns);
  // Rows 0, 1, 6 and 7 are written, the first and the last strip. Each value is its cell's index
  // and a half, 30.5 for the first of row 6, so a strip read from the wrong place shows.
  for (int first : {0, 6}) {
    for (int i = 0; i < 2 * kColumns; ++i)
      strip[i] = static_cast<float>(first * kColumns + i) + 0.5f;
    ASSERT_EQ(GDALRasterIO(band, GF_Write, 0, first, kColumns, 2, strip.data(), kColumns, 2,
                           GDT_Float32, 0, 0),
              CE_None);
  }
  // Closing writes out what GDAL still holds in memory, so it has to come before the file is read
  // back.
  GDALClose(dataset);
  std::vector<float> want(kRows * kColumns, kNoValue);
  for (int i = 0; i < 2 * kColumns; ++i) {
    want[i] = static_cast<float>(i) + 0.5f;
    want[6 * kColumns + i] = static_cast<float>(6 * kColumns + i) + 0.5f;
  }
  expect_values(read_by_gdal(file, 1), want);
  std::string err;
  std::unique_ptr<RasterSource> source = open(file, 0, &err);
  ASSERT_NE(source, nullptr) << err;
  expect_values(read_all(*source), want);
  // The read above crosses from written strips to missing ones within one call; here each call
  // stays within one strip.
  for (int first = 0; first < kRows; first += 2) {
    std::vector<float> rows(2 * kColumns, -1.0f);
    ASSERT_TRUE(source->read_rows(first, 2, rows.data(), &err)) << err;
    expect_values(rows, std::vector<float>(want.begin() + first * kColumns,
                                           want.begin() + (first + 2) * kColumns));
  }
}

// A file cut short after it was opened: the strips no longer there are
// told as such, not read as whatever the store held.
TEST_F(GdalModule, GeoTiffStripsCutShortAfterTheOpenAreRefused) {
  const std::string file = write("GTiff", "cut.tif", GDT_Float32, 6, 4,
                                 {std::vector<double>(6 * 4, 2.5)}, std::nullopt, {"BLOCKYSIZE=2"});
  std::string err;
  // Opened while the file is still whole, so the loss can show only when rows are read.
  std::unique_ptr<RasterSource> source = open(file, 0, &err);
  ASSERT_NE(source, nullptr) << err;
  GDALDatasetH dataset = GDALOpen(file.c_str(), GA_ReadOnly);
  ASSERT_NE(dataset, nullptr);
  // The item is named by the block's column and row, so 0_1 is the second strip. The text belongs
  // to GDAL, and is turned into a number before the dataset is closed.
  const char* offset = GDALGetMetadataItem(GDALGetRasterBand(dataset, 1), "BLOCK_OFFSET_0_1", "TIFF");
  ASSERT_NE(offset, nullptr);
  const off_t second_strip = std::stoll(offset);
  GDALClose(dataset);
  // A strip is 2 rows of 4 floats, 32 bytes. The cut leaves the first strip whole and 8 bytes, two
  // floats, of the second.
  ASSERT_EQ(::truncate(file.c_str(), second_strip + 8), 0);
  std::vector<float> rows(2 * 4);
  ASSERT_TRUE(source->read_rows(0, 2, rows.data(), &err)) << err;
  expect_values(rows, std::vector<float>(8, 2.5f));
  // Row 1 lies in the strip that is whole and row 2 in the one cut short, so the call fails
  // although half its rows are there. The message counts rows from 1.
  EXPECT_FALSE(source->read_rows(1, 2, rows.data(), &err));
  EXPECT_EQ(err, "GTiff: can not read rows 2 to 3: the file may be cut short or damaged");
}

// An infinity is refused by the same words, at the same place, whether the
// strips are read by pread or through GDAL.
TEST_F(GdalModule, GeoTiffInfinityRefusedAlikeInEveryLayout) {
  std::vector<double> values(6 * 4, 1.0);
  // Index 11, the third row and fourth column, as the message counts them from 1.
  values[2 * 4 + 3] = -std::numeric_limits<double>::infinity();
  for (const char* layout : {"BLOCKYSIZE=2", "COMPRESS=DEFLATE"}) {
    SCOPED_TRACE(layout);
    // The first letter of the layout goes into the name, which gives infB.tif and infC.tif.
    const std::string file = write("GTiff", std::string("inf") + layout[0] + ".tif", GDT_Float32, 6,
                                   4, {values}, std::nullopt, {layout});
    std::string err;
    std::unique_ptr<RasterSource> source = open(file, 0, &err);
    ASSERT_NE(source, nullptr) << err;
    std::vector<float> got(values.size());
    EXPECT_FALSE(source->read_rows(0, 6, got.data(), &err));
    EXPECT_EQ(err, "GTiff: the value at row 3, column 4, -inf, is beyond the floats");
  }
}

TEST_F(GdalModule, TheBandAskedForIsReadAndOneBeyondTheCountRefused) {
  const std::string file = write("GTiff", "two.tif", GDT_Byte, 1, 2, {{1, 2}, {30, 40}});
  std::string err;
  std::unique_ptr<RasterSource> second = open(file, 2, &err);
  ASSERT_NE(second, nullptr) << err;
  expect_values(read_all(*second), {30, 40});
  // A band past the count and a negative one have messages of their own. Band 0 is not refused:
  // the other tests open with it and get the first band.
  EXPECT_EQ(open(file, 3, &err), nullptr);
  EXPECT_EQ(err, "GTiff: there is no band 3: the file has 2 bands");
  EXPECT_EQ(open(file, -1, &err), nullptr);
  EXPECT_EQ(err, "GTiff: there is no band -1: bands count from 1");
}

TEST_F(GdalModule, EsriAsciiGridWithItsNodataValue) {
  // The first line of values is the raster's first row, so the nodata value belongs at its third
  // column.
  const std::string file = write_bytes("grid.asc",
                                       "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n"
                                       "NODATA_value -9999\n1 2.5 -9999\n-4 5 6\n");
  std::string err;
  std::unique_ptr<RasterSource> source = open(file, 0, &err);
  ASSERT_NE(source, nullptr) << err;
  expect_values(read_all(*source), {1, 2.5f, kNoValue, -4, 5, 6});
}

TEST_F(GdalModule, SrtmTileWithAVoid) {
  // A tile of three seconds of arc: GDAL takes it by its name and size.
  constexpr int kSide = 1201;
  // The heights run from -100 to 4899 and begin again, so -32768 stands at the void alone.
  std::vector<int> heights(kSide * kSide);
  for (int i = 0; i < kSide * kSide; ++i)
    heights[i] = (i % 5000) - 100;
  heights[kSide + 2] = -32768;  // the void, row 2 column 3
  // The tile is bare heights, 1201 x 1201 x 2 = 2884802 bytes, with no header to name a nodata
  // value; GDAL's driver knows -32768 as the void.
  const std::string file = write_bytes("N45E006.hgt", big_endian(heights));
  std::string err;
  std::unique_ptr<RasterSource> source = open(file, 0, &err);
  ASSERT_NE(source, nullptr) << err;
  // The size is asserted because the loop below indexes the values by it.
  ASSERT_EQ(source->rows(), kSide);
  ASSERT_EQ(source->columns(), kSide);
  const std::vector<float> values = read_all(*source);
  // The first wrong height ends the test; an expectation for each cell could print over a million
  // failures.
  for (int i = 0; i < kSide * kSide; ++i) {
    if (i == kSide + 2)
      EXPECT_TRUE(std::isnan(values[i]));
    else if (values[i] != static_cast<float>(heights[i]))
      FAIL() << "at " << i << ": " << values[i] << " for " << heights[i];
  }
}

TEST_F(GdalModule, SixteenBitPngAndPgm) {
  // Values over 255 show whether all 16 bits are read.
  const std::string png = write("PNG", "grid.png", GDT_UInt16, 2, 2, {{0, 65535, 1000, 7}});
  // A PGM of 16 bits, big-endian, written by hand.
  const std::string pgm = write_bytes("grid.pgm", "P5\n3 2\n65535\n" + big_endian({0, 1, 65535, 300, 2, 40000}));
  std::string err;
  std::unique_ptr<RasterSource> source = open(png, 0, &err);
  ASSERT_NE(source, nullptr) << err;
  expect_values(read_all(*source), {0, 65535, 1000, 7});
  source = open(pgm, 0, &err);
  ASSERT_NE(source, nullptr) << err;
  expect_values(read_all(*source), {0, 1, 65535, 300, 2, 40000});
}

// A netCDF file of two variables, a 3-D one first: the 2-D one is shown,
// and the notice says so.
TEST_F(GdalModule, NetCdfOfSeveralVariablesShowsTheFirstOfTwoDimensions) {
  GDALDriverH netcdf = GDALGetDriverByName("netCDF");
  // The netCDF driver is an optional part of GDAL, so a build without it skips the test rather
  // than failing it.
  if (!netcdf)
    GTEST_SKIP() << "this GDAL has no netCDF driver";
  const std::string file = path("vars.nc");
  // GDAL's multidimensional interface is used since the file needs one variable of three
  // dimensions and one of two, sharing y and x.
  GDALDatasetH dataset = GDALCreateMultiDimensional(netcdf, file.c_str(), nullptr, nullptr);
  ASSERT_NE(dataset, nullptr) << CPLGetLastErrorMsg();
  GDALGroupH root = GDALDatasetGetRootGroup(dataset);
  GDALDimensionH time = GDALGroupCreateDimension(root, "time", nullptr, nullptr, 2, nullptr);
  GDALDimensionH y = GDALGroupCreateDimension(root, "y", nullptr, nullptr, 2, nullptr);
  GDALDimensionH x = GDALGroupCreateDimension(root, "x", nullptr, nullptr, 3, nullptr);
  GDALExtendedDataTypeH floats = GDALExtendedDataTypeCreate(GDT_Float32);
  GDALDimensionH three[] = {time, y, x};
  GDALDimensionH two[] = {y, x};
  // The 3-D variable is made first, so a reader that took the first variable whatever its shape
  // would show the zeros of `layers`.
  GDALMDArrayH layers = GDALGroupCreateMDArray(root, "layers", 3, three, floats, nullptr);
  GDALMDArrayH height = GDALGroupCreateMDArray(root, "height", 2, two, floats, nullptr);
  ASSERT_TRUE(layers && height) << CPLGetLastErrorMsg();
  const float layer_values[12] = {};
  const float height_values[6] = {1, 2, 3, 4, 5, 6};
  // One start serves both writes: the array of two dimensions uses just the first two zeros.
  const GUInt64 start[] = {0, 0, 0};
  const size_t layer_count[] = {2, 2, 3};
  const size_t height_count[] = {2, 3};
  // The two null pointers stand for a step of one and for values packed row after row. The last
  // two arguments tell GDAL where the buffer begins and how large it is, so that it can check the
  // bounds.
  EXPECT_TRUE(GDALMDArrayWrite(layers, start, layer_count, nullptr, nullptr, floats, layer_values,
                               layer_values, sizeof layer_values));
  EXPECT_TRUE(GDALMDArrayWrite(height, start, height_count, nullptr, nullptr, floats, height_values,
                               height_values, sizeof height_values));
  // Each handle is a reference of its own that closing the dataset does not release, and all are
  // given up before the file is opened again.
  for (GDALMDArrayH array : {layers, height})
    GDALMDArrayRelease(array);
  for (GDALDimensionH dimension : {time, y, x})
    GDALDimensionRelease(dimension);
  GDALExtendedDataTypeRelease(floats);
  GDALGroupRelease(root);
  GDALClose(dataset);

  std::string err;
  std::unique_ptr<RasterSource> source = open(file, 0, &err);
  ASSERT_NE(source, nullptr) << err;
  EXPECT_EQ(source->notice(),
            "netCDF: the file holds 2 grids; showing NETCDF:\"" + file +
                "\":height, [2x3] height (32-bit floating-point) (band 1 of 1)");
  EXPECT_EQ(source->rows(), 2);
  EXPECT_EQ(source->columns(), 3);
  // Without coordinates, GDAL takes netCDF's first row as the southern one,
  // and gives the grid north at the top.
  expect_values(read_all(*source), {4, 5, 6, 1, 2, 3});
  // Bands are counted in the grid that is shown: `height` has one, although the file holds two
  // grids.
  EXPECT_EQ(open(file, 2, &err), nullptr);
  EXPECT_EQ(err, "netCDF: there is no band 2: the grid has 1 band");
}

TEST_F(GdalModule, RefusalsNameTheFormatAndTheReason) {
  const std::string complex = write("GTiff", "complex.tif", GDT_CFloat32, 1, 1, {{1}});
  // The length is given because the bytes contain zeros. The header points to a directory at
  // offset 8, which claims 65535 entries where the file ends.
  const std::string damaged = write_bytes("damaged.tif", std::string("II*\0\x08\0\0\0\xff\xff", 10));
  const std::string unknown = write_bytes("unknown.xyz", "not a raster\n");
  struct Case {
    std::string file;
    std::string head;
    const char* starts;  // what the message must begin with
    const char* names;   // and what it must name
  } cases[] = {
      {complex, "", "GTiff: band 1 holds complex values", "CFloat32"},
      {damaged, "", "GTiff: ", ""},
      {unknown, "", "GDAL: ", "no raster format"},
      {complex, "II*", "GDAL: ", "not from a pipe"},
  };
  // The loader is called directly here, since the fixture's open passes an empty head. The last
  // case names a file that exists, yet its head has the module refuse it before GDAL sees it,
  // hence the prefix GDAL rather than GTiff.
  for (const Case& c : cases) {
    std::string err;
    EXPECT_EQ(open_gdal_raster_from({GDAL_MODULE_PATH}, c.file, -1, c.head, 0, &err), nullptr);
    EXPECT_TRUE(err.starts_with(c.starts)) << err;
    EXPECT_NE(err.find(c.names), std::string::npos) << err;
    // An empty `names` is found in any text, so for the damaged file it is this length that shows
    // a reason follows the prefix.
    EXPECT_GT(err.size(), std::string(c.starts).size()) << "no reason: " << err;
  }
}

// A file that opens and then ends before its rows do: the rows that are
// there are read, and the failure names the rows and the format.
TEST_F(GdalModule, AFileCutShortFailsAtTheRowsItLacks) {
  const std::string file = write("GTiff", "cut.tif", GDT_Float32, 100, 200,
                                 {std::vector<double>(100 * 200, 1.0)});
  // A row is 200 floats, 800 bytes, so the values take 80000 bytes and about half of them are
  // left. Unlike the test above that cuts a file after the open, this one opens it already short.
  ASSERT_EQ(truncate(file.c_str(), 40000), 0);
  std::string err;
  std::unique_ptr<RasterSource> source = open(file, 0, &err);
  ASSERT_NE(source, nullptr) << err;
  std::vector<float> values(100 * 200);
  EXPECT_TRUE(source->read_rows(0, 10, values.data(), &err)) << err;
  // The failure names the whole range asked for, not the first row that is missing.
  EXPECT_FALSE(source->read_rows(0, 100, values.data(), &err));
  EXPECT_TRUE(err.starts_with("GTiff: can not read rows 1 to 100: ")) << err;
}

TEST_F(GdalModule, ARasterLargerThanTheGridsIsRefusedWithItsSize) {
  const std::string file = path("wide.tif");
  const char* options[] = {"SPARSE_OK=TRUE", nullptr};
  // The raster is created and closed with no value written, and being sparse stays small on disk.
  // The size is refused at the open, before any row is needed.
  GDALClose(GDALCreate(GDALGetDriverByName("GTiff"), file.c_str(), 40000, 2, 1, GDT_Byte,
                       const_cast<char**>(options)));
  std::string err;
  EXPECT_EQ(open(file, 0, &err), nullptr);
  EXPECT_EQ(err, "GTiff: the raster is 40000 columns by 2 rows; zelto reads from 1 to 32767 of each");
}

TEST_F(GdalModule, AValueBeyondTheFloatsIsRefusedByRowAndColumn) {
  const double inf = std::numeric_limits<double>::infinity();
  // One value is finite but too large for a float, the other an infinity; both are refused. It
  // stands at index 9 of rows of 4, which is row 3, column 2 counted from 1.
  for (double beyond : {1e300, -inf}) {
    const std::string file =
        write("GTiff", "beyond.tif", GDT_Float64, 3, 4, {{0, 0, 0, 0, 0, 0, 0, 0, 0, beyond, 0, 0}});
    std::string err;
    std::unique_ptr<RasterSource> source = open(file, 0, &err);
    ASSERT_NE(source, nullptr) << err;
    std::vector<float> values(12);
    EXPECT_FALSE(source->read_rows(0, 3, values.data(), &err));
    // Only the two ends of the message are compared, which leaves open how the number between them
    // is written.
    EXPECT_TRUE(err.starts_with("GTiff: the value at row 3, column 2, ")) << err;
    EXPECT_TRUE(err.ends_with(", is beyond the floats")) << err;
    // The rows before it are read.
    EXPECT_TRUE(source->read_rows(0, 2, values.data(), &err)) << err;
  }
}

// Threads reading rows of their own at once each get a dataset of their own.
TEST_F(GdalModule, RowsReadFromManyThreadsAtOnceAreTheRowsReadAlone) {
  constexpr int kRows = 512, kColumns = 300, kThreads = 8;
  std::vector<double> values(kRows * kColumns);
  for (size_t i = 0; i < values.size(); ++i)
    values[i] = std::sin(static_cast<double>(i)) * 1000;
  const std::string file = write("GTiff", "many.tif", GDT_Float32, kRows, kColumns, {values});
  std::string err;
  std::unique_ptr<RasterSource> source = open(file, 0, &err);
  ASSERT_NE(source, nullptr) << err;
  // The threads need no lock among themselves: each writes its own rows of `got` and its own
  // elements of `errors` and `done`, and none of these vectors changes size while they run.
  std::vector<float> got(values.size());
  std::vector<std::string> errors(kThreads);
  std::vector<int> done(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Thread 3 reads rows 3, 11, 19 and so on, so that neighbouring rows are read by different
      // threads. Successes are added up, 512 / 8 = 64 for each thread, and checked after the join.
      for (int row = t; row < kRows; row += kThreads)
        done[t] += source->read_rows(row, 1, got.data() + static_cast<size_t>(row) * kColumns, &errors[t]);
    });
  // Joined before anything is checked, since until then the threads may still write to the vectors
  // they hold by reference.
  for (std::thread& thread : threads)
    thread.join();
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(done[t], kRows / kThreads) << errors[t];
  // The sines were written as 32-bit floats, so they are rounded the same way before the
  // comparison.
  expect_values(got, as_floats(values));
}

}  // namespace
