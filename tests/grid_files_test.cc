// zelto run whole on the grid formats other than its own text grid: the
// same values give the same dialogue and the same picture, byte for byte,
// in every format; places without a value are gaps; a file that can not be
// read as its format is one line and status 1.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "subprocess.h"

namespace {

const std::string kZelto = ZELTO_PATH;
constexpr int kRows = 23;
constexpr int kColumns = 37;

// Values with few binary digits, so that every format's text gives exactly
// these floats, whatever way its reader converts them.
std::vector<float> grid_values() {
  std::vector<float> values;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c)
      values.push_back(std::round(std::sin(0.02f * static_cast<float>(r * c)) * 800.0f) / 8.0f);
  return values;
}

std::string number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
  return text;
}

// Lines of a matrix's rows, each value as `cell` gives it, separated by `sep`.
std::string rows_text(const std::vector<float>& values, const std::string& sep,
                      const std::function<std::string(size_t)>& cell) {
  std::string text;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      const size_t k = static_cast<size_t>(r * kColumns + c);
      text += (c ? sep : "") + (cell ? cell(k) : number(values[k]));
    }
    text += "\n";
  }
  return text;
}

std::string text_grid(const std::vector<float>& values) {
  return std::to_string(kColumns) + " " + std::to_string(kRows) + "\n" +
         rows_text(values, " ", nullptr);
}

// A NumPy array file: magic, version 1.0, the header padded to 64 bytes.
std::string npy(const std::string& descr, bool fortran, const std::string& data) {
  std::string header = "{'descr': '" + descr + "', 'fortran_order': " +
                       (fortran ? "True" : "False") + ", 'shape': (" + std::to_string(kRows) +
                       ", " + std::to_string(kColumns) + "), }";
  while ((10 + header.size() + 1) % 64) header += ' ';
  header += '\n';
  std::string file = "\x93NUMPY\x01";
  file += '\0';
  file += static_cast<char>(header.size() & 0xff);
  file += static_cast<char>(header.size() >> 8);
  return file + header + data;
}

std::string npy_float32(const std::vector<float>& values) {
  return npy("<f4", false,
             std::string(reinterpret_cast<const char*>(values.data()), values.size() * 4));
}

// Big-endian doubles in column order: as far from the store's layout as an
// array can be.
std::string npy_big_doubles_by_column(const std::vector<float>& values) {
  std::string data;
  for (int c = 0; c < kColumns; ++c)
    for (int r = 0; r < kRows; ++r) {
      const double v = values[static_cast<size_t>(r * kColumns + c)];
      uint64_t bits;
      std::memcpy(&bits, &v, 8);
      for (int b = 7; b >= 0; --b) data += static_cast<char>((bits >> (8 * b)) & 0xff);
    }
  return npy(">f8", true, data);
}

std::string asc(const std::vector<float>& values, const std::function<std::string(size_t)>& cell) {
  return "ncols " + std::to_string(kColumns) + "\nnrows " + std::to_string(kRows) +
         "\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n" +
         rows_text(values, " ", cell);
}

bool have_gdal_translate() { return std::system("gdal_translate --version >/dev/null 2>&1") == 0; }

class GridFiles : public ::testing::Test {
 protected:
  RunResult view(const std::string& path, const std::string& picture_name,
                 std::vector<std::string> argv_tail = {}) {
    std::vector<std::string> argv = {kZelto};
    argv.insert(argv.end(), argv_tail.begin(), argv_tail.end());
    argv.push_back(path);
    return run(argv, {"ZELTO_DEVICE=png:" + dir.file(picture_name)}, "1\n");
  }

  TempDir dir;
  const std::vector<float> values = grid_values();
};

TEST_F(GridFiles, TheSameValuesGiveTheSameDialogueAndPictureInEveryFormat) {
  const RunResult text = view(dir.write("grid.dat", text_grid(values)), "text.png");
  ASSERT_EQ(text.status, 0) << text.out << text.err;
  const std::string text_picture = dir.read("text.png");
  ASSERT_FALSE(text_picture.empty());

  struct Case {
    std::string name;
    std::string bytes;
  };
  std::vector<Case> cases = {
      {"grid.npy", npy_float32(values)},
      {"grid_f8.npy", npy_big_doubles_by_column(values)},
      {"grid.csv", "west,b,c\n" + rows_text(values, ",", nullptr)},
      {"grid.tsv", rows_text(values, "\t", nullptr)},
      {"grid.asc", asc(values, nullptr)},
  };
  for (const Case& c : cases) dir.write(c.name, c.bytes);
  if (have_gdal_translate()) {
    ASSERT_EQ(std::system(("gdal_translate -q -ot Float32 " + dir.file("grid.asc") + " " +
                           dir.file("grid.tif"))
                              .c_str()),
              0);
    cases.push_back({"grid.tif", ""});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = view(dir.file(c.name), c.name + ".png");
    EXPECT_EQ(r.out, text.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(dir.read(c.name + ".png") == text_picture) << "the pictures differ";
  }
  if (!have_gdal_translate()) GTEST_SKIP() << "gdal_translate (gdal-bin) is missing: no GeoTIFF";
}

// Each reader loads its own libraries alone, as the dynamic loader tells
// (LD_DEBUG=libs): a text grid neither libtiff nor libgdal, a GeoTIFF of
// plain float strips libtiff through its module but never libgdal, and a
// compressed one, or a grid of another of GDAL's formats, libgdal.
TEST_F(GridFiles, EachReaderLoadsOnlyTheLibrariesItNeeds) {
  if (!have_gdal_translate()) GTEST_SKIP() << "gdal_translate (gdal-bin) is missing: no GeoTIFF";
  const std::string asc_file = dir.write("grid.asc", asc(values, nullptr));
  for (const char* options : {"", "-co COMPRESS=DEFLATE"})
    ASSERT_EQ(std::system(("gdal_translate -q -ot Float32 " + std::string(options) + " " + asc_file +
                           " " + dir.file(*options ? "packed.tif" : "plain.tif"))
                              .c_str()),
              0);
  const struct {
    std::string file;
    bool tiff_module, gdal;
  } cases[] = {
      {dir.write("grid.dat", text_grid(values)), false, false},
      {dir.file("plain.tif"), true, false},
      {dir.file("packed.tif"), true, true},
      {asc_file, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const RunResult r =
        run({kZelto, c.file}, {"ZELTO_DEVICE=png:" + dir.file("libs.png"), "LD_DEBUG=libs"}, "1\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.err.find("zelto-tiff.so") != std::string::npos, c.tiff_module);
    EXPECT_EQ(r.err.find("libtiff.so") != std::string::npos, c.tiff_module || c.gdal);
    EXPECT_EQ(r.err.find("libgdal.so") != std::string::npos, c.gdal);
  }
}

// "-" reads the grid from standard input; the answer then comes from the
// terminal, and with none it is 1, the prompt's line ended.
TEST_F(GridFiles, StandardInput) {
  const RunResult text = view(dir.write("grid.dat", text_grid(values)), "text.png");
  ASSERT_EQ(text.status, 0);
  for (const std::string& bytes : {text_grid(values), npy_float32(values)}) {
    const RunResult r = run({kZelto, "-"}, {"ZELTO_DEVICE=png:" + dir.file("in.png")}, bytes);
    EXPECT_EQ(r.out, text.out + "\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(dir.read("in.png") == dir.read("text.png")) << "the pictures differ";
  }
}

// The nodata value is left out of the range, and the rows are broken where
// it stands: the picture is not that of the grid without gaps.
TEST_F(GridFiles, NodataIsAGap) {
  auto with_lake = [&](size_t k) {
    const int r = static_cast<int>(k) / kColumns, c = static_cast<int>(k) % kColumns;
    return r > 15 && c > 10 && c < 25 ? std::string("-9999") : number(values[k]);
  };
  const RunResult whole = view(dir.write("whole.asc", asc(values, nullptr)), "whole.png");
  const RunResult lake = view(dir.write("lake.asc", asc(values, with_lake)), "lake.png");
  ASSERT_EQ(whole.status, 0) << whole.out;
  ASSERT_EQ(lake.status, 0) << lake.out;
  EXPECT_EQ(lake.out.find("-9.999"), std::string::npos) << lake.out;
  EXPECT_FALSE(dir.read("lake.png") == dir.read("whole.png"));

  const RunResult none = view(dir.write("none.asc", asc(values, [](size_t) { return "-9999"; })),
                              "none.png");
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.out.find("holds no value"), std::string::npos) << none.out;
  EXPECT_TRUE(dir.read("none.png").empty());
}

TEST_F(GridFiles, AFileThatIsNotWhatItsFormatNeedsIsOneLineAndStatus1) {
  const std::string array = npy_float32(values);
  struct Case {
    std::string name, bytes, said;
  } cases[] = {
      {"cut.npy", array.substr(0, array.size() - 10), "NumPy array"},
      {"complex.npy", npy("<c8", false, std::string(kRows * kColumns * 8, '\0')), "c8"},
      {"ragged.csv", "1,2,3\n4,5\n", "CSV"},
      {"word.csv", "1,2\n3,four\n", "four"},
      {"broken.tif", "II*\0garbage", "GTiff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = view(dir.write(c.name, c.bytes), c.name + ".png");
    EXPECT_EQ(r.status, 1);
    const size_t at = r.out.find("can not read file  " + dir.file(c.name) + ": ");
    ASSERT_NE(at, std::string::npos) << r.out << r.err;
    const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
    EXPECT_NE(line.find(c.said), std::string::npos) << line;
    EXPECT_TRUE(dir.read(c.name + ".png").empty());
  }
  // GDAL's drivers read files by their names, not a stream.
  const RunResult piped =
      run({kZelto, "--format=gdal", "-"}, {"ZELTO_DEVICE=png:" + dir.file("p.png")}, "II*");
  EXPECT_EQ(piped.status, 1);
}

// --format reads a file as the format it names, whatever it shows: a CSV
// matrix on standard input, a NumPy array under a text grid's name; --band
// names a band that must be there.
TEST_F(GridFiles, FormatAndBandAsTheCommandLineNamesThem) {
  const RunResult text = view(dir.write("grid.dat", text_grid(values)), "text.png");
  ASSERT_EQ(text.status, 0);
  const RunResult csv = run({kZelto, "--format=csv", "-"}, {"ZELTO_DEVICE=png:" + dir.file("c.png")},
                            rows_text(values, ",", nullptr));
  EXPECT_EQ(csv.out, text.out + "\n");
  EXPECT_TRUE(dir.read("c.png") == dir.read("text.png"));

  const RunResult npy_named_dat =
      view(dir.write("array.dat", npy_float32(values)), "n.png", {"--format", "npy"});
  EXPECT_EQ(npy_named_dat.out, text.out);
  EXPECT_TRUE(dir.read("n.png") == dir.read("text.png"));
  // Forced to be text, the array is a text grid whose header is not one.
  dir.write("grid_array.npy", npy_float32(values));
  const RunResult forced = view(dir.file("grid_array.npy"), "t.png", {"--format=text"});
  EXPECT_EQ(forced.status, 1);
  EXPECT_NE(forced.out.find("The file must begin with its number of columns"), std::string::npos);

  const RunResult band2 = view(dir.file("array.dat"), "b.png", {"--format=npy", "--band=2"});
  EXPECT_EQ(band2.status, 1);
  EXPECT_NE(band2.out.find("band 2"), std::string::npos) << band2.out;
}

// --lines reaches the vector devices: black outlines on a white page.
TEST_F(GridFiles, LinesMakeAVectorFileOfBlackOutlinesOnWhite) {
  const std::string grid = dir.write("grid.dat", text_grid(values));
  RunResult plain = run({kZelto, grid}, {"ZELTO_DEVICE=svg:" + dir.file("p.svg")}, "1\n");
  RunResult lines = run({kZelto, "--lines", grid}, {"ZELTO_DEVICE=svg:" + dir.file("l.svg")}, "1\n");
  ASSERT_EQ(plain.status, 0);
  ASSERT_EQ(lines.status, 0);
  const std::string svg = dir.read("l.svg");
  EXPECT_NE(svg, dir.read("p.svg"));
  EXPECT_NE(svg.find("stroke:rgb(0%,0%,0%)"), std::string::npos) << svg.substr(0, 600);
  EXPECT_EQ(svg.find("stroke:rgb(100%,100%,100%)"), std::string::npos);
}

}  // namespace
