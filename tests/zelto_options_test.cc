// zelto's options run whole: what each changes in the dialogue and the
// picture, and the refusals that come before the grid is read.
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "graphics/testing/png_read.h"
#include "subprocess.h"

namespace {

const std::string kZelto = ZELTO_PATH;
const std::string kPrompt = "     Input please the scale [0.1..1.0], [1.0] is recommended-->";

// A smooth surface from -1 to 1, with `peak` at one place when asked for.
std::string surface_grid(int columns, int rows, int peak_row = -1, int peak_column = -1,
                         double peak = 0) {
  std::string text = std::to_string(columns) + " " + std::to_string(rows) + "\n";
  char value[32];
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      double v = std::sin(0.02 * r) * std::cos(0.015 * c);
      if (r == peak_row && c == peak_column)
        v = peak;
      std::snprintf(value, sizeof value, "%.4f ", v);
      text += value;
    }
    text += "\n";
  }
  return text;
}

// The first and the last screen row holding an outline pixel, and how many
// screen columns hold one.
struct Extent {
  int top = -1, bottom = -1, columns = 0;
};

Extent extent_of(const Screen& s) {
  Extent e;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if (s.at(x, y) == 15) {
        if (e.top < 0)
          e.top = y;
        e.bottom = y;
        break;
      }
  for (int x = 0; x < s.width; ++x)
    for (int y = 0; y < s.height; ++y)
      if (s.at(x, y) == 15) {
        ++e.columns;
        break;
      }
  return e;
}

class ZeltoOptions : public ::testing::Test {
 protected:
  // zelto with `words` before the grid file, the picture to picture.png.
  RunResult view(const std::string& grid, std::vector<std::string> words,
                 const std::string& answer = "1\n", std::vector<std::string> env = {}) {
    std::vector<std::string> argv = {kZelto};
    argv.insert(argv.end(), words.begin(), words.end());
    argv.push_back(dir.write("grid.dat", grid));
    env.push_back("ZELTO_DEVICE=png:" + dir.file("picture.png"));
    return run(argv, env, answer);
  }
  Screen picture() {
    std::string reason;
    std::optional<Screen> screen = read_png(dir.file("picture.png"), &reason);
    EXPECT_TRUE(screen) << reason;
    return screen ? *screen : Screen{};
  }
  TempDir dir;
};

// Each refusal is one line on standard error naming the word, before the
// file is even looked for: nothing on standard output, status 1.
TEST_F(ZeltoOptions, RefusedBeforeTheGridIsRead) {
  const std::string usage = " (usage: zelto [OPTION]... FILE; zelto --help lists the options)\n";
  struct Case {
    std::vector<std::string> words;
    std::string line;
  } cases[] = {
      {{"--rows=0"}, "zelto: --rows=0: the rows are a whole number from 1 to 32767"},
      {{"--height", "tall"}, "zelto: --height tall: the height is a number from 0 to 100 (1 as by default)"},
      {{"--scale=0"}, "zelto: --scale=0: the scale is a number other than 0, of size from 2.94e-39 to 2.25e15"},
      {{"--band=0"}, "zelto: --band=0: the band is a whole number from 1"},
      {{"--colour=red"}, "zelto: --colour=red: no such option"},
      {{"--format=xls"}, "zelto: --format=xls: unknown format 'xls': the formats are text, npy, csv and gdal"},
      {{"--lines=yes"}, "zelto: --lines=yes: this option takes no value"},
      {{"--smooth=1"}, "zelto: --smooth=1: this option takes no value"},
      {{"--rows", "--height=1"}, "zelto: --rows: a value must follow"},
      {{"--size=100x100"}, "zelto: --size=100x100: not a screen size; give WxH, from 320x200 to 8192x8192"},
      {{"--device=plotter"}, "zelto: --device=plotter: no such device; the devices are window, terminal, png:PATH, svg:PATH, pdf:PATH"},
      {{"--turn=north"}, "zelto: --turn=north: the turn is a number of degrees, 0 from the south, 90 from the east"},
      {{"--turn", "1e999"}, "zelto: --turn 1e999: the turn is a number of degrees, 0 from the south, 90 from the east"},
      {{"--from=east", "--turn=30"}, "zelto: --turn: --from names the side already: give one of the two"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> argv = {kZelto};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    argv.push_back(dir.file("absent.dat"));
    RunResult r = run(argv, {}, "1\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.line + usage);
    EXPECT_EQ(r.status, 1);
  }
  // --help wins over a refusal beside it, as anywhere before the file.
  RunResult help = run({kZelto, "--colour=red", "--help", "g.dat"}, {}, "");
  EXPECT_EQ(help.out.rfind("Usage: zelto [OPTION]... FILE\n", 0), 0u) << help.out;
  EXPECT_EQ(help.status, 0);
  // After -- a word is the file's name.
  dir.write("--rows=0", "1 1 5");
  RunResult named = run({kZelto, "--", "--rows=0"}, {"ZELTO_DEVICE=png:" + dir.file("p.png")},
                        "1\n", dir.path());
  EXPECT_EQ(named.err, "");
  EXPECT_EQ(named.status, 0);
}

// --turn at a quarter is the side --from names, byte for byte, whatever
// the number of whole turns; between two sides the picture is another, on
// the screen its turned grid is given, and a grid far wider than the
// largest screen sets apart is turned within it.
TEST_F(ZeltoOptions, TurnAtQuartersIsTheSidesAndAnyAngleBetween) {
  const std::string grid = surface_grid(300, 200);
  const auto drawn = [&](std::vector<std::string> words) {
    RunResult r = view(grid, std::move(words));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return dir.read("picture.png");
  };
  const std::string south = drawn({});
  const struct {
    const char* turn;
    const char* from;  // nullptr: the default picture
  } quarters[] = {{"--turn=0", nullptr},       {"--turn=360", nullptr},
                  {"--turn=-720", nullptr},    {"--turn=90", "--from=east"},
                  {"--turn=-270", "--from=east"}, {"--turn=180", "--from=north"},
                  {"--turn=270", "--from=west"}, {"--turn=-90", "--from=west"},
                  {"--turn=450", "--from=east"}};
  for (const auto& q : quarters) {
    SCOPED_TRACE(q.turn);
    const std::string side = q.from ? drawn({q.from}) : south;
    EXPECT_EQ(drawn({q.turn}), side);
  }
  const std::string thirty = drawn({"--turn=30"});
  EXPECT_NE(thirty, south);
  EXPECT_EQ(drawn({"--turn=390"}), thirty);
  EXPECT_EQ(drawn({"--turn=-330"}), thirty);
  // 300 columns and 200 rows turned 30 degrees cover 299 cos 30 + 199 sin
  // 30 = 358.4 across and 299 sin 30 + 199 cos 30 = 321.8 deep: 359
  // columns and 322 rows, a screen of 4k x 3k with (3k - 1) div 322 >= 2.
  const Screen turned = picture();
  EXPECT_EQ(turned.width, 4 * 215);
  EXPECT_EQ(turned.height, 3 * 215);
  EXPECT_GT(extent_of(turned).columns, 400);

  // Reduced to 4095 columns first, then turned: 4096 x sqrt(1/2) = 2897
  // rows and columns, on 4 x 1932 by 3 x 1932.
  const std::string wide = surface_grid(9000, 3);
  RunResult r = view(wide, {"--turn=45"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Screen bounded = picture();
  EXPECT_EQ(bounded.width, 4 * 1932);
  EXPECT_EQ(bounded.height, 3 * 1932);
  EXPECT_GT(extent_of(bounded).columns, 2000);
}

// --scale answers the prompt as if typed: the prompt shows the answer and
// its line end, standard input is not read, and the picture is the typed one's.
TEST_F(ZeltoOptions, ScaleAnswersThePrompt) {
  const std::string grid = surface_grid(60, 50);
  RunResult typed = view(grid, {}, "0.5\n");
  ASSERT_EQ(typed.status, 0) << typed.err;
  const std::string typed_picture = dir.read("picture.png");
  RunResult given = view(grid, {"--scale", "0.5"}, "not read\n");
  ASSERT_EQ(given.status, 0) << given.err;
  EXPECT_EQ(given.out, typed.out + "0.5\n");
  EXPECT_TRUE(given.out.ends_with(kPrompt + "0.5\n"));
  EXPECT_EQ(dir.read("picture.png"), typed_picture);
}

// The options win over the environment.
TEST_F(ZeltoOptions, DeviceAndSizeOverTheEnvironment) {
  const std::string grid = surface_grid(60, 50);
  RunResult r = view(grid, {"--size=800x600", "--device=png:" + dir.file("own.png")}, "1\n",
                     {"ZELTO_SIZE=640x480"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.read("picture.png"), "");  // ZELTO_DEVICE's file is not written
  std::string reason;
  std::optional<Screen> own = read_png(dir.file("own.png"), &reason);
  ASSERT_TRUE(own) << reason;
  EXPECT_EQ(own->width, 800);
  EXPECT_EQ(own->height, 600);
}

// --height=1 is the default picture byte for byte; lower profiles keep the
// rows where they were (the nearest baseline, the lowest outline, stays),
// and reach less far up.
TEST_F(ZeltoOptions, HeightScalesTheProfilesAlone) {
  const std::string grid = surface_grid(120, 90);
  RunResult plain = view(grid, {});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const std::string plain_bytes = dir.read("picture.png");
  const Extent full = extent_of(picture());
  RunResult one = view(grid, {"--height=1"});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.out, plain.out);
  EXPECT_EQ(one.err, "");
  EXPECT_EQ(dir.read("picture.png"), plain_bytes);
  const int first_baseline = 479 / 3;  // the height unit on 640 x 480
  RunResult quarter = view(grid, {"--height=0.25"});
  ASSERT_EQ(quarter.status, 0) << quarter.err;
  EXPECT_EQ(quarter.out, plain.out);
  const Extent low = extent_of(picture());
  EXPECT_EQ(low.bottom, full.bottom);
  EXPECT_EQ(low.columns, full.columns);
  EXPECT_GT(low.top, full.top + 30);
  EXPECT_LT(low.top, first_baseline);
  // At 0 the profiles are their baselines: nothing above the first.
  RunResult none = view(grid, {"--height=0"});
  ASSERT_EQ(none.status, 0) << none.err;
  const Extent flat = extent_of(picture());
  EXPECT_EQ(flat.top, first_baseline);
  EXPECT_EQ(flat.bottom, full.bottom);
}

// --rows: the rows drawn on the screen that many rows get, each the
// highest of its band, so a peak in any row of the band stands.
TEST_F(ZeltoOptions, RowsDrawnKeepTheirPeaks) {
  const std::string flat = surface_grid(403, 344);
  RunResult r = view(flat, {"--rows=80"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "zelto: 403 x 344 drawn as 403 x 80 (the highest value of each block)\n");
  // The dialogue is the grid's as read.
  RunResult plain = view(flat, {});
  EXPECT_EQ(r.out, plain.out);
  Screen without = picture();  // the whole grid's, for the size below
  RunResult again = view(flat, {"--rows=80"});
  ASSERT_EQ(again.status, 0);
  const Screen reduced = picture();
  // 403 x 80 gets 808 x 606 (403 x 344 gets 920 x 690).
  EXPECT_EQ(reduced.width, 808);
  EXPECT_EQ(reduced.height, 606);
  EXPECT_EQ(without.width, 920);
  // Drawn row 23 stands for rows 98 to 102 (23 x 344 div 80 to 24 x 344
  // div 80): a peak in any of them stands alike, and is seen; one in row
  // 103 belongs to the next drawn row.
  const std::string peak_picture = [&] {
    RunResult peaked = view(surface_grid(403, 344, 101, 200, 5.0), {"--rows=80"});
    EXPECT_EQ(peaked.status, 0) << peaked.err;
    return dir.read("picture.png");
  }();
  for (int row : {98, 102, 103}) {
    SCOPED_TRACE(row);
    RunResult moved = view(surface_grid(403, 344, row, 200, 5.0), {"--rows=80"});
    ASSERT_EQ(moved.status, 0) << moved.err;
    EXPECT_EQ(dir.read("picture.png") == peak_picture, row != 103);
  }
  // On 808 x 606 the height unit is 605 / 3 = 201 pixels, columns 1 apart
  // and rows 3: drawn row 23's baseline lies at y 201 + 69, its column 200
  // at x 100 + 69 + 200, and the peak, the grid's highest value, stands
  // 1.05 x 201 above it, the top of the picture.
  RunResult peaked_again = view(surface_grid(403, 344, 101, 200, 5.0), {"--rows=80"});
  ASSERT_EQ(peaked_again.status, 0);
  const Screen with_peak = picture();
  EXPECT_EQ(extent_of(with_peak).top, 270 - 211);
  EXPECT_EQ(with_peak.at(369, 270 - 211), 15);
  // Asking for the rows the grid has, or more, draws them all.
  RunResult all = view(flat, {"--rows=344"});
  EXPECT_EQ(all.err, "");
  RunResult more = view(flat, {"--rows=1000"});
  EXPECT_EQ(more.err, "");
}

// A grid wider or taller than the largest screen sets apart is drawn whole,
// reduced to what that screen shows, and said so; the dialogue is the
// grid's as read.
TEST_F(ZeltoOptions, BeyondTheLargestScreenIsDrawnWhole) {
  struct Case {
    int columns, rows;
    std::string line;
  } cases[] = {
      {4200, 3, "zelto: 4200 x 3 drawn as 4095 x 3 (the highest value of each block)\n"},
      {3, 3200, "zelto: 3 x 3200 drawn as 3 x 3071 (the highest value of each block)\n"},
      {4095, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    RunResult r = view(surface_grid(c.columns, c.rows), {});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, c.line);
    EXPECT_NE(r.out.find("The size of file to read is " + std::to_string(c.rows) + " X " +
                         std::to_string(c.columns) + "\n"),
              std::string::npos);
    const Screen s = picture();
    EXPECT_EQ(s.width, 8192);
    EXPECT_EQ(s.height, 6144);
    const Extent e = extent_of(s);
    // Columns a pixel apart across the screen, rows a pixel apart down it:
    // not the one vertical line of a grid the screen can not set apart.
    if (c.columns > 3)
      EXPECT_GE(e.columns, 4094);
    else
      EXPECT_GE(e.columns, 3000);  // the rows' diagonal
    EXPECT_GT(e.bottom - e.top, 2000);
  }
}

}  // namespace
