// zelto run whole, as a user runs it from a script: no controlling terminal,
// the scale answer on standard input, the picture written by the png device.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <unistd.h>

#include "graphics/testing/png_read.h"
#include "graphics/testing/write_fixture.h"
#include "subprocess.h"

namespace {

const std::string kZelto = ZELTO_PATH;

const std::string kHints =
    "     If you want to grab your picture,  you have to do it while\n"
    "     seen the graph. Special combinations, such as Shift-Alt-F9 \n"
    "     (if you use Word-Perfect Grab), are O.K. If you hit just a\n"
    "     random key, you will exit the program.\n\n\n";
const std::string kPrompt = "     Input please the scale [0.1..1.0], [1.0] is recommended-->";
const std::string kRefused =
    "     That scale can not be drawn: give a number other than 0, of size from 2.94e-39 to 2.25e15\n";
const std::string kBadHeader =
    "     The file must begin with its number of columns and its number of rows, each from 1 "
    "to 32767\n";

std::string size_line(const std::string& rows, const std::string& columns) {
  return "     The size of file to read is " + rows + " X " + columns + "\n";
}

std::string reading(int rows) {
  return "     reading the file" + std::string(rows, '.') + "\n\n\n";
}

std::string range(const std::string& max, const std::string& min) {
  return "     Maximum and minimum values are:  " + max + ",  " + min + "\n\n";
}

// The whole dialogue of a grid read without trouble, up to the prompt.
std::string dialogue(int rows, int columns, const std::string& max, const std::string& min) {
  return size_line(std::to_string(rows), std::to_string(columns)) + reading(rows) +
         range(max, min) + kHints + kPrompt;
}

class Zelto : public ::testing::Test {
 protected:
  // Runs zelto on a grid file holding `grid`, with the picture going to a
  // PNG in the test's directory.
  RunResult view(const std::string& grid, const std::string& answer = "1\n",
                 std::vector<std::string> env = {}) {
    std::string path = dir.write("grid.dat", grid);
    env.push_back("ZELTO_DEVICE=png:" + picture());
    return run({kZelto, path}, env, answer);
  }
  std::string picture() const { return dir.file("picture.png"); }

  TempDir dir;
};

TEST_F(Zelto, GoodGridWholeDialogue) {
  RunResult r = view("3 2\n1 2 3\n4 5 6\n");
  EXPECT_EQ(r.out, dialogue(2, 3, "6.000000e+00", "1.000000e+00"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(std::ifstream(picture()).good());
}

TEST_F(Zelto, CommandLine) {
  std::string grid = dir.write("g.dat", "1 1 5");
  const std::string env = "ZELTO_DEVICE=png:" + picture();
  const std::string opened = dialogue(1, 1, "5.000000e+00", "5.000000e+00");

  RunResult none = run({kZelto}, {env}, "");
  EXPECT_EQ(none.out, "   Usage  ZELTO <filename>    \n     can not open file  \n");
  EXPECT_EQ(none.err, "zelto: no grid file was named (usage: zelto FILE)\n");
  EXPECT_EQ(none.status, 1);

  RunResult empty = run({kZelto, ""}, {env}, "");
  EXPECT_EQ(empty.out, "     can not open file  \n");
  EXPECT_EQ(empty.status, 1);

  RunResult several = run({kZelto, "ignored", "also-ignored", grid}, {env}, "1\n");
  EXPECT_EQ(several.out, opened);
  EXPECT_EQ(several.status, 0);

  RunResult missing = run({kZelto, dir.file("absent.dat")}, {env}, "");
  EXPECT_EQ(missing.out, "     can not open file  " + dir.file("absent.dat") + "\n");
  EXPECT_EQ(missing.err, "zelto: " + dir.file("absent.dat") + ": No such file or directory\n");
  EXPECT_EQ(missing.status, 1);

  // A name of any length is used whole.
  std::string long_name = std::string(200, 'n') + ".dat";
  dir.write(long_name, "1 1 5");
  RunResult lengthy = run({kZelto, long_name}, {env}, "1\n", dir.path());
  EXPECT_EQ(lengthy.out, opened);
  EXPECT_EQ(lengthy.status, 0);

  RunResult directory = run({kZelto, dir.path()}, {env}, "");
  EXPECT_EQ(directory.out,
            "     can not read file  " + dir.path() + ": Is a directory\n");
  EXPECT_EQ(directory.status, 1);
}

// Asked about itself, zelto answers on standard output and ends at once,
// with no dialogue and no key awaited.
TEST_F(Zelto, HelpAndVersion) {
  RunResult help = run({kZelto, "--help"}, {}, "");
  EXPECT_EQ(help.out.rfind("Usage: zelto [OPTION]... FILE\n", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.status, 0);
  RunResult version = run({kZelto, "--version"}, {}, "");
  EXPECT_TRUE(std::regex_match(version.out, std::regex("zelto [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << version.out;
  EXPECT_EQ(version.status, 0);
  // A file of that name is still reached by a path.
  dir.write("--help", "1 1 5");
  RunResult file = run({kZelto, "./--help"}, {"ZELTO_DEVICE=png:" + picture()}, "1\n", dir.path());
  EXPECT_EQ(file.out, dialogue(1, 1, "5.000000e+00", "5.000000e+00"));
  EXPECT_EQ(file.status, 0);
}

TEST_F(Zelto, BadHeaders) {
  struct Case {
    const char* grid;
    const char* rows;
    const char* columns;
  };
  const Case cases[] = {
      {"", "0", "0"},
      {"100.0 100.0\n1 2 3", "0", "100"},
      {"0 5 1 2", "5", "0"},
      {"3 -2 1 2 3", "-2", "3"},
      {"32768 1 1", "1", "32768"},
      {"5 70000 1", "70000", "5"},
      {"abc", "0", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grid);
    RunResult r = view(c.grid);
    EXPECT_EQ(r.out, size_line(c.rows, c.columns) + kBadHeader);
    EXPECT_EQ(r.status, 1);
  }
}

TEST_F(Zelto, ShortFilesWarnAndGoOn) {
  struct Case {
    const char* grid;
    const char* warning;
    const char* max;
    const char* min;
  };
  const Case cases[] = {
      {"3 2 1 2 3 4", "Only 4 of 6 values could be read: reading stopped at row 2, column 2",
       "4.000000e+00", "1.000000e+00"},
      {"3 2 1 2 abc 4 5 6",
       "Only 2 of 6 values could be read: reading stopped at row 1, column 3", "2.000000e+00",
       "1.000000e+00"},
      {"3 2 1 2 3\x1a 4 5 6",
       "Only 3 of 6 values could be read: reading stopped at row 2, column 1", "3.000000e+00",
       "1.000000e+00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grid);
    RunResult r = view(c.grid);
    EXPECT_EQ(r.out, size_line("2", "3") + reading(2) + "     " + c.warning + "\n" +
                         range(c.max, c.min) + kHints + kPrompt);
    EXPECT_EQ(r.status, 0);
  }
}

TEST_F(Zelto, ValuesThatCannotBeShown) {
  RunResult none = view("2 2 x");
  EXPECT_EQ(none.out, size_line("2", "2") + reading(2) +
                          "     The file holds no value that can be read after its header\n");
  EXPECT_EQ(none.status, 1);

  for (const char* value : {"1e39", "-INF", "nan"}) {
    SCOPED_TRACE(value);
    RunResult r = view(std::string("3 2 1 2 3 4 ") + value + " 6");
    EXPECT_EQ(r.out, size_line("2", "3") + reading(2) +
                         "     The value at row 2, column 2 is not a finite number\n");
    EXPECT_EQ(r.status, 1);
  }
}

TEST_F(Zelto, FlatGridIsDrawn) {
  RunResult r = view("2 2 7 7 7 7");
  EXPECT_EQ(r.out, dialogue(2, 2, "7.000000e+00", "7.000000e+00"));
  EXPECT_EQ(r.status, 0);
}

TEST_F(Zelto, ScaleAnswers) {
  struct Case {
    const char* answer;
    std::string after_prompt;
  };
  const Case cases[] = {
      {"1\n", ""},
      {"", ""},         // the end of the input leaves 1.0
      {"abc\n", ""},    // so does a word
      {"\n\n  2\n", ""},  // empty lines do not answer
      {"-0.5\n", ""},
      {"0\n0.5\n", kRefused + kPrompt},
      {"0 junk\nnan\n1e39\n1e20\n1\n", kRefused + kPrompt + kRefused + kPrompt + kRefused +
                                           kPrompt + kRefused + kPrompt},
      {"0\n", kRefused + kPrompt},  // refused, then the end of the input: 1.0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    RunResult r = view("3 2 1 2 3 4 5 6", c.answer);
    EXPECT_EQ(r.out, dialogue(2, 3, "6.000000e+00", "1.000000e+00") + c.after_prompt);
    EXPECT_EQ(r.status, 0);
  }
}

TEST_F(Zelto, GraphicsScreenCannotOpen) {
  std::string path = dir.write("grid.dat", "3 2 1 2 3 4 5 6");
  const std::string before = dialogue(2, 3, "6.000000e+00", "1.000000e+00");
  struct Case {
    std::vector<std::string> env;
    std::string text;
    std::string err = "";  // the device's reason, where it gives one
  };
  const std::string no_terminal = "zelto: can not start the terminal device: no controlling terminal\n";
  const Case cases[] = {
      // Detection that finds nothing says what it looked for.
      {{"ZELTO_DEVICE=", "DISPLAY=", "WAYLAND_DISPLAY="}, "Graphics hardware not detected",
       "zelto: no device found: no display is named (DISPLAY and WAYLAND_DISPLAY are not set), "
       "and there is no controlling terminal\n"},
      {{"ZELTO_DEVICE=window", "DISPLAY=", "WAYLAND_DISPLAY="}, "Graphics hardware not detected",
       "zelto: can not start the window device: no display is named (DISPLAY and "
       "WAYLAND_DISPLAY are not set)\n"},
      // Asked for by name, the terminal says why it can not start, whatever
      // TERM is.
      {{"ZELTO_DEVICE=terminal", "TERM=xterm-256color"}, "Graphics hardware not detected",
       no_terminal},
      {{"ZELTO_DEVICE=terminal", "TERM=dumb"}, "Graphics hardware not detected", no_terminal},
      // An unknown name is told the names there are; a refused size, the sizes.
      {{"ZELTO_DEVICE=plotter"}, "Device driver file not found (plotter)",
       "zelto: no device is called ZELTO_DEVICE=plotter; the devices are window, terminal, "
       "png:PATH, svg:PATH, pdf:PATH\n"},
      {{"ZELTO_DEVICE=png:" + picture(), "ZELTO_SIZE=10x10"},
       "Invalid graphics mode for selected driver",
       "zelto: ZELTO_SIZE=10x10 is not a screen size: give WxH, from 320x200 to 8192x8192\n"},
      {{"ZELTO_DEVICE=png:" + dir.file("no/such/dir/p.png")}, "Graphics I/O error",
       "zelto: can not create " + dir.file("no/such/dir/p.png") + ": No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RunResult r = run({kZelto, path}, c.env, "1\n");
    ASSERT_EQ(r.out.substr(0, before.size()), before);
    std::string report = r.out.substr(before.size());
    EXPECT_TRUE(std::regex_match(report, std::regex("Graphics error: " +
                                                    std::regex_replace(c.text, std::regex(R"([()])"), R"(\$&)") +
                                                    "\nPress any key to halt:farcoreleft=  [0-9]+\n"
                                                    "Press any key to halt:")))
        << report;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 1);
  }
}

TEST_F(Zelto, PictureThatCannotBeWritten) {
  std::string path = dir.write("grid.dat", "1 1 5");
  RunResult r = run({kZelto, path}, {"ZELTO_DEVICE=png:/dev/full"}, "1\n");
  EXPECT_EQ(r.out, dialogue(1, 1, "5.000000e+00", "5.000000e+00"));
  EXPECT_NE(r.err.find("/dev/full"), std::string::npos) << r.err;
  EXPECT_EQ(r.status, 1);
}

// Started with one of standard input, output or error closed, zelto still
// writes a whole picture and nothing else into it: the file it opens must
// not take the closed one's number.
TEST_F(Zelto, ClosedStandardDescriptorStaysOutOfThePicture) {
  std::string grid = dir.write("grid.dat", "3 2 1 2 3 4 5 6");
  const std::string png_signature = "\x89PNG\r\n\x1a\n";
  for (const char* closing : {"<&-", ">&-", "2>&-"}) {
    SCOPED_TRACE(closing);
    std::remove(picture().c_str());
    RunResult r = run({"/bin/sh", "-c", std::string("exec \"$0\" \"$1\" ") + closing, kZelto, grid},
                      {"ZELTO_DEVICE=png:" + picture()}, "1\n");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string bytes = dir.read("picture.png");
    EXPECT_EQ(bytes.substr(0, png_signature.size()), png_signature);
    std::string reason;
    std::optional<Screen> screen = read_png(picture(), &reason);
    ASSERT_TRUE(screen) << reason;
    EXPECT_EQ(screen->width, 640);
  }
}

// A riplo-like grid: sin(x * y) over 100 x 100 points.
std::string ripple_grid() {
  std::string text = "100 100\n";
  char line[32];
  for (int r = 0; r < 100; ++r)
    for (int c = 0; c < 100; ++c) {
      std::snprintf(line, sizeof line, "%e\n", std::sin(0.0555 * r * 0.0555 * c));
      text += line;
    }
  return text;
}

TEST_F(Zelto, RippleAtScaleOneLandsWhereTheLayoutPutsIt) {
  RunResult r = view(ripple_grid());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::string reason;
  std::optional<Screen> screen = read_png(picture(), &reason);
  ASSERT_TRUE(screen) << reason;
  ASSERT_EQ(screen->width, 640);
  ASSERT_EQ(screen->height, 480);

  // The outline colour and the background, nothing else.
  for (uint8_t p : screen->pixels)
    ASSERT_TRUE(p == 0 || p == 15) << int(p);
  // Row 99, drawn last, keeps its whole baseline from (277, 357) to (574, 357),
  // and nothing lies below it or beside its ends.
  for (int x = 277; x <= 574; ++x)
    EXPECT_EQ(screen->at(x, 357), 15) << x;
  EXPECT_EQ(screen->at(276, 357), 0);
  EXPECT_EQ(screen->at(575, 357), 0);
  for (int y = 358; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      ASSERT_EQ(screen->at(x, y), 0) << x << "," << y;
  // Row 0 starts at (79, 159): its left edge rises from there to the first
  // vertex, which no later row covers; nothing lies left of it.
  EXPECT_EQ(screen->at(79, 159), 15);
  EXPECT_EQ(screen->at(79, 153), 15);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 79; ++x)
      ASSERT_EQ(screen->at(x, y), 0) << x << "," << y;
}

// A grid of `columns` x `rows` alternating 0 and 1.
std::string checker_grid(int columns, int rows) {
  std::string text = std::to_string(columns) + " " + std::to_string(rows) + "\n";
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c)
      text += (r + c) % 2 ? "1 " : "0 ";
    text += "\n";
  }
  return text;
}

// With no size asked for, a grid too big for 640 x 480 gets a screen on which
// its columns and rows stand apart; the dialogue is the same whatever the size.
TEST_F(Zelto, BigGridGetsABigEnoughScreen) {
  struct Case {
    int columns, rows;
    int width, height;
  };
  const Case cases[] = {
      {319, 239, 640, 480},
      {320, 239, 644, 483},
      {319, 240, 644, 483},
      {403, 344, 920, 690},
      {7, 500, 1336, 1002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    RunResult r = view(checker_grid(c.columns, c.rows));
    EXPECT_EQ(r.out, dialogue(c.rows, c.columns, "1.000000e+00", "0.000000e+00"));
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(r.status, 0);
    std::string reason;
    std::optional<Screen> screen = read_png(picture(), &reason);
    ASSERT_TRUE(screen) << reason;
    EXPECT_EQ(screen->width, c.width);
    EXPECT_EQ(screen->height, c.height);
    // At the scale 1 the last row's baseline runs (columns - 1) * stepx
    // pixels, stepx being at least 1: a line, not a dot.
    const int stepx = (c.width - 1) / c.columns / 2;
    const int stepy = (c.height - 1) / c.rows / 2;
    const int shift = (c.height - 1) / 3;
    const int y = shift + (c.rows - 1) * stepy;
    const int left = shift / 2 + (c.rows - 1) * stepy;
    ASSERT_GE(stepx, 1);
    ASSERT_LT(y, c.height);
    for (int x = left; x <= std::min(c.width - 1, left + (c.columns - 1) * stepx); ++x)
      ASSERT_EQ(screen->at(x, y), 15) << x << "," << y;
  }
}

// A grid that 640 x 480 serves is drawn on it, byte for byte as when that
// size is asked for.
TEST_F(Zelto, SmallGridKeepsTheOldScreen) {
  RunResult unset = view(ripple_grid());
  ASSERT_EQ(unset.status, 0) << unset.err;
  const std::string chosen = dir.read("picture.png");
  RunResult asked = view(ripple_grid(), "1\n", {"ZELTO_SIZE=640x480"});
  ASSERT_EQ(asked.status, 0) << asked.err;
  EXPECT_EQ(asked.out, unset.out);
  EXPECT_EQ(dir.read("picture.png"), chosen);
  std::string reason;
  std::optional<Screen> screen = read_png(picture(), &reason);
  ASSERT_TRUE(screen) << reason;
  EXPECT_EQ(screen->width, 640);
  EXPECT_EQ(screen->height, 480);
}

// read_png is for the tests alone: the program carries none of it, while it
// exports the library's functions for its device modules.
TEST(Program, CarriesNoTestCode) {
  char magic[4] = {};
  std::ifstream(kZelto, std::ios::binary).read(magic, sizeof magic);
  if (std::string(magic, sizeof magic) != "\x7f" "ELF")
    GTEST_SKIP() << kZelto << " runs the program through a wrapper";
  if (access("/usr/bin/nm", X_OK) != 0)
    GTEST_SKIP() << "no nm to list the program's symbols";
  RunResult r = run({"/usr/bin/nm", "--dynamic", "--defined-only", "--demangle", kZelto}, {}, "");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(" write_png("), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(" read_png("), std::string::npos);
}

// A file size limit (ulimit -f) below the picture's size: zelto says so and
// ends with status 1, leaving no partial file and an earlier picture whole.
TEST_F(Zelto, FileSizeLimitKeepsThePictureThatWasThere) {
  const std::string grid = dir.write("grid.dat", ripple_grid());
  const std::string old(20000, 'o');  // longer than the limit
  for (bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "over an earlier picture" : "to a new name");
    std::remove(picture().c_str());
    if (existed)
      dir.write("picture.png", old);
    RunResult r = run({"/usr/bin/prlimit", "--fsize=4096", kZelto, grid},
                      {"ZELTO_DEVICE=png:" + picture()}, "1\n");
    EXPECT_EQ(r.err, "zelto: can not write " + picture() + ": File too large\n");
    EXPECT_EQ(r.status, 1);
    using Names = std::vector<std::string>;
    EXPECT_EQ(names_in(dir.path()),
              (existed ? Names{"grid.dat", "picture.png"} : Names{"grid.dat"}));
    if (existed) {
      EXPECT_EQ(dir.read("picture.png"), old);
    }
  }
}

// A pipe whose reader has gone: a failed write like any other, not death by
// SIGPIPE. Run with SIGPIPE at its default action, as from a shell.
TEST_F(Zelto, PipeWithoutReader) {
  const std::string grid = dir.write("grid.dat", ripple_grid());
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);  // the write end is zelto's too
  close(ends[0]);
  const std::string device = "/dev/fd/" + std::to_string(ends[1]);
  RunResult r = run({"/usr/bin/env", "--default-signal=PIPE", kZelto, grid},
                    {"ZELTO_DEVICE=png:" + device}, "1\n");
  close(ends[1]);
  EXPECT_EQ(r.out, dialogue(100, 100, "1.000000e+00", "-9.999999e-01"));
  EXPECT_EQ(r.err, "zelto: can not write " + device + ": Broken pipe\n");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
