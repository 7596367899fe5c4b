// zelto's svg and pdf devices end to end: the files are valid, and rendered
// back by real renderers at the screen's size they show what the png device
// writes for the same grid and answer, lines a pixel aside at most.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "graphics/testing/picture_compare.h"
#include "graphics/testing/png_read.h"
#include "subprocess.h"

namespace {

const std::string kZelto = ZELTO_PATH;

struct Format {
  std::string name;
  // The command that renders `file` at `width` x `height` into the PNG `png`.
  std::vector<std::string> (*render)(const std::string& file, int width, int height,
                                     const std::string& png);
};

const Format kFormats[] = {
    {"svg",
     [](const std::string& file, int width, int height, const std::string& png) {
       return std::vector<std::string>{RSVG_CONVERT_PATH, "-w", std::to_string(width), "-h",
                                       std::to_string(height), "-o", png, file};
     }},
    // One point a pixel: 72 points an inch at 72 pixels an inch.
    {"pdf",
     [](const std::string& file, int, int, const std::string& png) {
       return std::vector<std::string>{PDFTOPPM_PATH, "-r", "72", "-png", "-singlefile", file,
                                       png.substr(0, png.size() - 4)};
     }},
};

class VectorFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    RunOptions to_file;
    to_file.output_path = dir.file("ripple.dat");
    ASSERT_EQ(run({RIPLO_PATH}, {}, "", "", to_file).status, 0);
    to_file.output_path = dir.file("403x344.dat");
    ASSERT_EQ(run({MAKE_GRID_PATH, "403", "344"}, {}, "", "", to_file).status, 0);
    to_file.output_path = dir.file("1000x1000.dat");
    ASSERT_EQ(run({MAKE_GRID_PATH, "1000", "1000"}, {}, "", "", to_file).status, 0);
  }

  RunResult view(const std::string& grid, const std::string& device, const std::string& answer,
                 const std::string& size, const RunOptions& options = {},
                 const std::vector<std::string>& flags = {}) {
    std::vector<std::string> words = {kZelto};
    words.insert(words.end(), flags.begin(), flags.end());
    words.push_back(dir.file(grid));
    return run(words, {"ZELTO_DEVICE=" + device, "ZELTO_SIZE=" + size}, answer, "", options);
  }

  TempDir dir;
};

TEST_F(VectorFiles, RenderedBackTheyShowTheScreen) {
  struct Case {
    std::string grid;
    std::string answer;
    int width;
    int height;
    std::vector<std::string> flags = {};  // for the png device and the vector files
    std::vector<std::string> vector_flags = {};  // for the vector files alone
    double least = 0.97;  // the share of pixels that agree
  };
  const Case cases[] = {
      {"ripple.dat", "1\n", 640, 480},
      {"ripple.dat", "0.5\n", 640, 480},
      {"ripple.dat", "2\n", 640, 480},
      {"403x344.dat", "1\n", 920, 690},
      // Rows a pixel apart over most of the picture: the joined and
      // simplified outlines must still land on the screen's pixels.
      {"1000x1000.dat", "1\n", 2668, 2001},
      // The views of the command line, and a grid drawn reduced.
      {"403x344.dat", "1\n", 1076, 807, {"--from=east"}},
      {"ripple.dat", "1\n", 640, 480, {"--from=north", "--height=0.4"}},
      {"403x344.dat", "1\n", 920, 690, {"--height=2.5"}},
      {"403x344.dat", "1\n", 808, 606, {"--rows=80"}},
      // The vertices before rounding: each within a pixel of the screen's.
      {"ripple.dat", "1\n", 640, 480, {}, {"--smooth"}, 0.95},
      {"403x344.dat", "1\n", 1076, 807, {"--from=west"}, {"--smooth"}, 0.95},
      {"403x344.dat", "0.7\n", 920, 690, {"--rows=100"}, {"--smooth"}, 0.95},
  };
  for (const Case& c : cases) {
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    const RunResult raster =
        view(c.grid, "png:" + dir.file("screen.png"), c.answer, size, {}, c.flags);
    ASSERT_EQ(raster.status, 0) << raster.err;
    std::string reason;
    const std::optional<Screen> screen = read_png(dir.file("screen.png"), &reason);
    ASSERT_TRUE(screen) << reason;

    for (const Format& format : kFormats) {
      std::vector<std::string> flags = c.flags;
      flags.insert(flags.end(), c.vector_flags.begin(), c.vector_flags.end());
      std::string named;
      for (const std::string& flag : flags) named += " " + flag;
      SCOPED_TRACE(c.grid + named + " at " + c.answer + " as " + format.name);
      const std::string file = dir.file("picture." + format.name);
      const RunResult vector = view(c.grid, format.name + ":" + file, c.answer, size, {}, flags);
      EXPECT_EQ(vector.status, 0) << vector.err;
      EXPECT_EQ(vector.out, raster.out);
      EXPECT_EQ(vector.err, raster.err);

      const std::string rendered = dir.file("rendered.png");
      const RunResult render = run(format.render(file, c.width, c.height, rendered), {}, "");
      ASSERT_EQ(render.status, 0) << render.err;
      const uint8_t black_white[] = {0, 15};
      const std::optional<Screen> back = read_png_nearest(rendered, black_white, &reason);
      ASSERT_TRUE(back) << reason;
      const Agreement agreement = compare_pictures(*screen, *back, 15);
      EXPECT_GE(agreement.same, c.least);
      EXPECT_EQ(agreement.far, 0u);
    }
  }
}

// --smooth moves the vertices off the whole pixels, by less than one: the
// file is another, its lines where the plain file's are but for a pixel.
TEST_F(VectorFiles, SmoothVerticesLieOffTheWholePixels) {
  const RunResult plain = view("ripple.dat", "svg:" + dir.file("plain.svg"), "1\n", "");
  const RunResult smooth =
      view("ripple.dat", "svg:" + dir.file("smooth.svg"), "1\n", "", {}, {"--smooth"});
  ASSERT_EQ(plain.status, 0);
  ASSERT_EQ(smooth.status, 0);
  EXPECT_EQ(smooth.out, plain.out);
  const std::string a = dir.read("plain.svg"), b = dir.read("smooth.svg");
  EXPECT_NE(a, b);
  // The same page and the same strokes, other numbers.
  EXPECT_EQ(a.substr(0, a.find(" d=\"")), b.substr(0, b.find(" d=\"")));
}

TEST_F(VectorFiles, AreValidWithThePageTheScreensSize) {
  for (const std::string size : {"640x480", "920x690"}) {
    SCOPED_TRACE(size);
    const std::string svg = dir.file("p.svg");
    const std::string pdf = dir.file("p.pdf");
    ASSERT_EQ(view("ripple.dat", "svg:" + svg, "1\n", size).status, 0);
    ASSERT_EQ(view("ripple.dat", "pdf:" + pdf, "1\n", size).status, 0);

    const RunResult xml = run({XMLLINT_PATH, "--noout", svg}, {}, "");
    EXPECT_EQ(xml.status, 0) << xml.err;
    EXPECT_EQ(xml.err, "");
    const std::string width = size.substr(0, size.find('x'));
    const std::string height = size.substr(size.find('x') + 1);
    EXPECT_NE(dir.read("p.svg").find("width=\"" + width + "px\" height=\"" + height + "px\""),
              std::string::npos);

    const RunResult info = run({PDFINFO_PATH, pdf}, {}, "");
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.err, "");
    EXPECT_NE(info.out.find("Pages:           1\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Page size:       " + width + " x " + height + " pts\n"),
              std::string::npos)
        << info.out;
  }
}

TEST_F(VectorFiles, PathThatCanNotBeCreated) {
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.name);
    const std::string file = dir.file("no/such/dir/p." + format.name);
    const RunResult r = view("ripple.dat", format.name + ":" + file, "1\n", "");
    EXPECT_NE(r.out.find("Graphics error: Graphics I/O error\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "zelto: can not create " + file + ": No such file or directory\n");
    EXPECT_EQ(r.status, 1);
  }
}

TEST_F(VectorFiles, FailedWriteIsReportedAndKeepsTheFileThatWasThere) {
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.name);
    const RunResult full = view("ripple.dat", format.name + ":/dev/full", "1\n", "");
    EXPECT_EQ(full.err, "zelto: can not write /dev/full: No space left on device\n");
    EXPECT_EQ(full.status, 1);

    const std::string old = "an earlier picture, to be kept whole";
    const std::string file = dir.write("old." + format.name, old);
    RunOptions limited;
    limited.file_size_limit = 4096;
    const RunResult cut = view("ripple.dat", format.name + ":" + file, "1\n", "", limited);
    EXPECT_EQ(cut.err, "zelto: can not write " + file + ": File too large\n");
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(dir.read("old." + format.name), old);
  }
}

}  // namespace
