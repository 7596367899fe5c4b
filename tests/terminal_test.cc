// zelto run whole on a terminal, as a person runs it: in a tmux pane, with
// the prompt answered by typing, the picture read off the pane, and the
// terminal checked to be as it was once zelto has ended.
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "graphics/testing/png_read.h"
#include "graphics/devices/terminal/terminal_fit.h"
#include "subprocess.h"
#include "tmux_pane.h"

namespace {

constexpr int kColumns = 100;
constexpr int kRows = 40;

class Terminal : public ::testing::Test {
 protected:
  void SetUp() override {
    grid = dir.file(grid_name);
    RunResult sample = run({RIPLO_PATH}, {}, "");
    ASSERT_EQ(sample.status, 0);
    std::ofstream(grid, std::ios::binary)
        << (!grid_text.empty() ? grid_text : big_grid ? wide_grid() : sample.out);

    // The pane's script notes the terminal's settings on either side of
    // zelto, its pid, its status and what it left of the keys typed. With
    // job control it is the shell that zelto stops back to: it notes the
    // settings it finds then, and continues zelto in the foreground once the
    // test has looked.
    std::ofstream(dir.file("pane.sh"))
        << "cd '" << dir.path() << "'\n"
        << "stty -a > before\n"
        << (job_control ? "set -m\n" : "")
        << "sh -c 'echo $$ > pid.new && mv pid.new pid && exec \"$0\" \"$1\"' '" << ZELTO_PATH
        << "' " << grid_name << "\n"
        // The settings are noted before "stopped" shows, which the test
        // waits for before it reads them.
        << (job_control ? "echo $? > stopped.new; stty -a > during; mv stopped.new stopped\n"
                          "while [ ! -e go ]; do sleep 0.1; done\n"
                          "fg\n"
                        : "")
        << "echo $? > status.new; mv status.new status\n"
        << "stty -a > after\n"
        // Whatever zelto left unread of the keys: none, at once.
        << "stty -icanon min 0 time 2; cat > leftover; stty icanon\n"
        << "touch done\n"
        << "exec sleep 600\n";
    pane = std::make_unique<TmuxPane>("sh " + dir.file("pane.sh"), pane_columns, pane_rows);
    ASSERT_TRUE(pane->started()) << "tmux could not start (" << TMUX_PATH << ")";
  }

  bool exists(const std::string& name) const { return std::filesystem::exists(dir.file(name)); }

  // The picture is one write, drawn row by row: it is whole once the
  // cursor stands at the end of the last row of its box.
  bool whole_picture(int columns, int rows) const {
    CellBox box = fit_picture(640, 480, {columns, rows, 0, 0}, false);
    return pane->query("#{alternate_on}") == "1" &&
           pane->query("#{cursor_y}") == std::to_string(box.top + box.rows - 1) &&
           std::stoi(pane->query("#{cursor_x}")) >= box.left + box.columns - 1;
  }

  // Answers the prompt and waits until the picture stands whole in the pane.
  void show_picture() {
    ASSERT_TRUE(wait_until([&] { return pane->capture().find("recommended-->") != std::string::npos; }))
        << pane->capture();
    pane->keys({"1", "Enter"});
    ASSERT_TRUE(wait_until([&] { return whole_picture(pane_columns, pane_rows); })) << pane->capture();
    EXPECT_EQ(pane->query("#{cursor_flag}"), "0");  // hidden
  }

  // The braille picture follows the surface: read back into dots, the
  // cells it lights lie where the PNG picture of the same grid, spread over
  // the same box, has lines (a cell lit where any pixel of its share is),
  // and the other way round, each within a cell. The dots are drawn for
  // the terminal's own grid, with the rows it sets apart, whose integer
  // steps fill the box a little differently from the PNG's, so the
  // agreement is of the shape rather than cell for cell; and dense areas
  // stay open, few cells with all eight dots.
  void expect_surface_shape() {
    std::string png = dir.file("truth.png");
    RunResult truth = run({ZELTO_PATH, grid}, {"ZELTO_DEVICE=png:" + png}, "1\n");
    ASSERT_EQ(truth.status, 0);
    std::string reason;
    std::optional<Screen> screen = read_png(png, &reason);
    ASSERT_TRUE(screen) << reason;

    const std::string shown = pane->capture();
    const BrailleDots dots = braille_dots(shown, pane_columns, pane_rows);
    const CellBox box = fit_picture(screen->width, screen->height, {pane_columns, pane_rows, 0, 0}, false);
    std::vector<std::vector<bool>> in_png(box.rows, std::vector<bool>(box.columns));
    std::vector<std::vector<bool>> in_pane = in_png;
    int lit_cells = 0;
    for (int row = 0; row < box.rows; ++row) {
      for (int column = 0; column < box.columns; ++column) {
        for (int y = row * screen->height / box.rows; y < (row + 1) * screen->height / box.rows; ++y)
          for (int x = column * screen->width / box.columns;
               x < (column + 1) * screen->width / box.columns; ++x)
            if (screen->at(x, y) != 0)
              in_png[row][column] = true;
        for (int k = 0; k < 8; ++k)
          if (dots.at((box.left + column) * 2 + k % 2, (box.top + row) * 4 + k / 2))
            in_pane[row][column] = true;
        lit_cells += in_pane[row][column];
      }
    }
    // The share of the cells lit in `one` that have a cell lit in `other`
    // next to them or in their place.
    const auto near_share = [&](const auto& one, const auto& other) {
      int lit = 0, near = 0;
      for (int row = 0; row < box.rows; ++row)
        for (int column = 0; column < box.columns; ++column) {
          if (!one[row][column])
            continue;
          ++lit;
          bool found = false;
          for (int r = std::max(row - 1, 0); r <= std::min(row + 1, box.rows - 1); ++r)
            for (int c = std::max(column - 1, 0); c <= std::min(column + 1, box.columns - 1); ++c)
              found = found || other[r][c];
          near += found;
        }
      return lit ? static_cast<double>(near) / lit : 0.0;
    };
    const double pane_on_png = near_share(in_pane, in_png), png_on_pane = near_share(in_png, in_pane);
    RecordProperty("pane_on_png", std::to_string(pane_on_png));
    RecordProperty("png_on_pane", std::to_string(png_on_pane));
    EXPECT_GT(pane_on_png, 0.8) << shown;
    EXPECT_GT(png_on_pane, 0.9) << shown;
    // Not a blank, and open: few cells with every dot.
    EXPECT_GT(lit_cells, box.columns * box.rows / 5) << shown;
    EXPECT_LT(dots.full_cells, lit_cells / 10) << shown;
  }

  // zelto has ended with `status`, the terminal as it was before it (but
  // for its size, where the test resized it).
  void expect_given_back(const std::string& status, bool resized = false) {
    auto settings = [&](const std::string& name) {
      std::string text = dir.read(name);
      return resized ? text.substr(text.find('\n') + 1) : text;
    };
    ASSERT_TRUE(wait_until([&] { return exists("done"); })) << pane->capture();
    EXPECT_EQ(dir.read("status"), status + "\n");
    EXPECT_EQ(settings("after"), settings("before"));
    EXPECT_EQ(dir.read("leftover"), "");
    EXPECT_EQ(pane->query("#{alternate_on}"), "0");
    EXPECT_EQ(pane->query("#{cursor_flag}"), "1");
    EXPECT_EQ(mouse_reports(), "00");  // the mouse is the terminal's own again
    std::string shown = pane->capture();
    EXPECT_NE(shown.find("Maximum and minimum values are:"), std::string::npos) << shown;
    if (!resized) {  // else the prompt is wrapped anew
      EXPECT_NE(shown.find("recommended-->1"), std::string::npos) << shown;
    }
  }

  // Whether the pane sends mouse reports of drags (1002), and in the SGR
  // form (1006).
  std::string mouse_reports() const {
    return pane->query("#{mouse_button_flag}#{mouse_sgr_flag}");
  }

  // Sends `bytes` into the pane as the terminal would send them.
  void send_bytes(const std::string& bytes) const {
    std::vector<std::string> args = {"send-keys", "-H"};
    char hex[3];
    for (unsigned char b : bytes) {
      std::snprintf(hex, sizeof hex, "%02x", b);
      args.push_back(hex);
    }
    pane->tmux(args);
  }

  // The wheel turned once toward the surface over the picture's middle
  // zooms in: a new picture of the view, named in the title; a double
  // click there gives the first picture back, cell for cell.
  void expect_wheel_and_double_click() {
    ASSERT_EQ(mouse_reports(), "11");
    const std::string first = pane->capture();
    const std::string title_before = pane->query("#{pane_title}");
    const std::string at = std::to_string(pane_columns / 2) + ";" + std::to_string(pane_rows / 2);
    send_bytes("\x1b[<64;" + at + "M");
    ASSERT_TRUE(wait_until([&] {
      return pane->capture() != first &&
             pane->query("#{pane_title}").find(", from the south, height 1") != std::string::npos;
    })) << pane->capture();
    const std::string zoomed = pane->capture();
    // Closer: more of the pane is lit than the whole surface lights.
    EXPECT_GT(lit_cells(zoomed), lit_cells(first)) << zoomed;
    send_bytes("\x1b[<0;" + at + "M\x1b[<0;" + at + "m\x1b[<0;" + at + "M\x1b[<0;" + at + "m");
    ASSERT_TRUE(wait_until([&] { return pane->capture() == first; })) << pane->capture();
    EXPECT_FALSE(exists("status"));  // the mouse ends nothing
  }

  int lit_cells(const std::string& captured) const {
    const BrailleDots dots = braille_dots(captured, pane_columns, pane_rows);
    int lit = 0;
    for (int y = 0; y < dots.height; y += 4)
      for (int x = 0; x < dots.width; x += 2) {
        bool any = false;
        for (int k = 0; k < 8; ++k)
          any = any || dots.at(x + k % 2, y + k / 2);
        lit += any;
      }
    return lit;
  }

  // A sin(x * y) grid of 400 x 400: too wide for 640 x 480 (all its columns
  // would fall on one x there), so it gets a screen of its own size.
  static std::string wide_grid() {
    std::string text = "400 400\n";
    char value[32];
    for (int r = 0; r < 400; ++r)
      for (int c = 0; c < 400; ++c) {
        std::snprintf(value, sizeof value, "%.5e\n", std::sin(0.0137 * r * 0.0137 * c));
        text += value;
      }
    return text;
  }

  // A cone with a crater at its top, 87 columns by 61 rows: a dense,
  // smooth grid whose rows lie close on a terminal.
  static std::string volcano_grid() {
    std::string text = "87 61\n";
    char value[32];
    for (int r = 0; r < 61; ++r)
      for (int c = 0; c < 87; ++c) {
        const double dx = (c - 43) / 30.0, dy = (r - 30) / 30.0, d = std::sqrt(dx * dx + dy * dy);
        std::snprintf(value, sizeof value, "%.5f\n",
                      std::exp(-d * d * 2.5) - 0.5 * std::exp(-d * d * 40) + 0.02 * std::sin(c));
        text += value;
      }
    return text;
  }

  TempDir dir;
  std::string grid;
  std::unique_ptr<TmuxPane> pane;
  bool job_control = false;
  bool big_grid = false;
  std::string grid_text;  // the grid, where not riplo's or the wide one
  std::string grid_name = "ripple.dat";
  int pane_columns = kColumns, pane_rows = kRows;
};

class VolcanoTerminal : public Terminal {
 protected:
  VolcanoTerminal() {
    grid_text = volcano_grid();
    pane_columns = 120;
  }
};

// A CSV grid with a hole of empty fields in it: a grid with gaps.
class GapsTerminal : public Terminal {
 protected:
  GapsTerminal() {
    grid_name = "holed.csv";
    for (int r = 0; r < 60; ++r) {
      for (int c = 0; c < 80; ++c) {
        if (c > 0)
          grid_text += ",";
        if (r <= 20 || r >= 35 || c <= 30 || c >= 50)
          grid_text += std::to_string(std::sin(r * 0.1) * std::cos(c * 0.1));
      }
      grid_text += "\n";
    }
  }
};

class WidePaneTerminal : public Terminal {
 protected:
  WidePaneTerminal() {
    pane_columns = 200;
    pane_rows = 60;
  }
};

class BigGridTerminal : public Terminal {
 protected:
  BigGridTerminal() { big_grid = true; }
};

class StoppedTerminal : public Terminal {
 protected:
  StoppedTerminal() { job_control = true; }
};

TEST_F(Terminal, OneKeyEndsThePictureAndGivesTheTerminalBack) {
  show_picture();
  expect_surface_shape();
  pane->keys({"x"});
  expect_given_back("0");
}

TEST_F(Terminal, CtrlCIsAnOrdinaryKey) {
  show_picture();
  pane->keys({"C-c"});
  expect_given_back("0");
}

// Ctrl-S and Ctrl-Q, which stop and start a terminal's output where flow
// control is on, are keys too: the picture ends and the terminal comes back.
TEST_F(Terminal, CtrlSIsAnOrdinaryKey) {
  show_picture();
  pane->keys({"C-s"});
  expect_given_back("0");
}

TEST_F(Terminal, AMultiByteKeyIsOneKey) {
  show_picture();
  pane->keys({"Up"});
  // The rest of the arrow's sequence was taken with it: nothing is left.
  expect_given_back("0");
}

// Shift+Alt+F9 as the terminal sends it saves the picture beside the grid
// and says so in the title; the picture stays for the key that ends it,
// and the title is the terminal's own again after it.
TEST_F(Terminal, GrabSavesThePictureAndTheTitleComesBack) {
  ASSERT_TRUE(wait_until([&] { return pane->capture().find("recommended-->") != std::string::npos; }))
      << pane->capture();
  const std::string title_before = pane->query("#{pane_title}");
  show_picture();
  pane->keys({"M-S-F9"});
  const std::string saved =
      "zelto - ripple.dat (100 x 100, -0.99999 to 0.999999) - saved zelto-001.png";
  ASSERT_TRUE(wait_until([&] { return pane->query("#{pane_title}") == saved; }))
      << pane->query("#{pane_title}");
  std::string reason;
  std::optional<Screen> grabbed = read_png(dir.file("zelto-001.png"), &reason);
  ASSERT_TRUE(grabbed) << reason;
  EXPECT_EQ(grabbed->width, 640);
  EXPECT_EQ(grabbed->height, 480);
  EXPECT_FALSE(exists("status"));
  EXPECT_EQ(pane->query("#{alternate_on}"), "1");
  EXPECT_TRUE(whole_picture(kColumns, kRows));
  pane->keys({"x"});
  expect_given_back("0");
  EXPECT_EQ(pane->query("#{pane_title}"), title_before);
}

// tmux takes an APC string for the pane's title: the terminal is asked
// nothing that would show there, and the title stays the pane's own while
// the picture is up.
TEST_F(Terminal, ThePanesTitleStaysWhileThePictureIsUp) {
  ASSERT_TRUE(wait_until([&] { return pane->capture().find("recommended-->") != std::string::npos; }))
      << pane->capture();
  const std::string title_before = pane->query("#{pane_title}");
  show_picture();
  EXPECT_EQ(pane->query("#{pane_title}"), title_before);
  pane->keys({"x"});
  expect_given_back("0");
  EXPECT_EQ(pane->query("#{pane_title}"), title_before);
}

TEST_F(Terminal, ResizedTerminalIsDrawnAgainToItsSize) {
  show_picture();
  pane->tmux({"resize-window", "-x", "60", "-y", "50"});
  // 60 columns at 8 per 3 rows: a box of 60 x 23 cells, centred.
  ASSERT_TRUE(wait_until([&] { return whole_picture(60, 50); })) << pane->capture();
  pane->keys({"x"});
  expect_given_back("0", true);
}

TEST_F(Terminal, MouseWheelZoomsAndADoubleClickGivesTheFirstPictureBack) {
  show_picture();
  expect_wheel_and_double_click();
  pane->keys({"x"});
  expect_given_back("0");
}

TEST_F(BigGridTerminal, MouseWheelZoomsAndADoubleClickGivesTheFirstPictureBack) {
  show_picture();
  expect_wheel_and_double_click();
  pane->keys({"x"});
  expect_given_back("0");
}

TEST_F(Terminal, SigtermWhileShownGivesTheTerminalBack) {
  show_picture();
  ASSERT_TRUE(wait_until([&] { return exists("pid"); }));
  int pid = std::stoi(dir.read("pid"));
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  expect_given_back("143");
}

// A grid wider than 640 x 480 can show is drawn on a screen of its own size,
// and the pane shows that whole screen: the surface's shape, spread over
// the picture's box, not one stroke.
TEST_F(BigGridTerminal, ShowsTheWholeSurface) {
  show_picture();
  expect_surface_shape();
  auto light = cell_lightness(pane->capture(true), kColumns, kRows);
  CellBox box = fit_picture(4, 3, {kColumns, kRows, 0, 0}, false);
  int leftmost = kColumns, rightmost = -1;
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column)
      if (light[row][column] > 0.4) {
        leftmost = std::min(leftmost, column);
        rightmost = std::max(rightmost, column);
      }
  EXPECT_GT(rightmost - leftmost, box.columns / 2) << pane->capture();
  pane->keys({"x"});
  expect_given_back("0");
}

// A dense grid, its 61 rows closer than a braille cell's height: the rows
// drawn are those the dots set apart, so the picture stays a stack of
// lines with open space between them rather than solid cells, and keeps
// the cone's shape.
TEST_F(VolcanoTerminal, DenseRowsStayOpenLines) {
  show_picture();
  expect_surface_shape();
  pane->keys({"x"});
  expect_given_back("0");
}

// A grid with gaps, whose rows are drawn in pieces, is drawn again in the
// terminal's dots in pieces too: the picture comes up and a key ends it.
TEST_F(GapsTerminal, GapsAreShownFromTheScreen) {
  show_picture();
  const BrailleDots dots = braille_dots(pane->capture(), pane_columns, pane_rows);
  EXPECT_GT(std::count(dots.dots.begin(), dots.dots.end(), true), 100) << pane->capture();
  pane->keys({"x"});
  expect_given_back("0");
}

// On 200 x 60 cells the dot grid is 320 x 240, a screen zelto can be given:
// the braille dots are then, dot for dot, the picture zelto draws on that
// screen with the rows those dots set two apart (the most n with
// (239 div n) div 2 >= 2: 59 of the sample's 100).
TEST_F(WidePaneTerminal, BrailleDotsAreThePictureAtTheDotsOwnSize) {
  show_picture();
  std::string png = dir.file("dots.png");
  RunResult truth =
      run({ZELTO_PATH, "--rows=59", grid}, {"ZELTO_DEVICE=png:" + png, "ZELTO_SIZE=320x240"}, "1\n");
  ASSERT_EQ(truth.status, 0);
  std::string reason;
  std::optional<Screen> screen = read_png(png, &reason);
  ASSERT_TRUE(screen) << reason;
  const CellBox box = fit_picture(640, 480, {pane_columns, pane_rows, 0, 0}, false);
  ASSERT_EQ(box.columns * 2, screen->width);
  ASSERT_EQ(box.rows * 4, screen->height);
  const std::string shown = pane->capture();
  const BrailleDots dots = braille_dots(shown, pane_columns, pane_rows);
  int same = 0, lit = 0;
  for (int y = 0; y < screen->height; ++y)
    for (int x = 0; x < screen->width; ++x) {
      const bool dot = dots.at(box.left * 2 + x, box.top * 4 + y);
      same += dot == (screen->at(x, y) != 0);
      lit += dot;
    }
  EXPECT_GT(lit, screen->width * screen->height / 10);
  EXPECT_EQ(same, screen->width * screen->height) << shown;
  pane->keys({"x"});
  expect_given_back("0");
}

// Stopped, zelto has given the shell the terminal as it was; continued, it
// takes it again and draws the picture anew, and one key ends it.
TEST_F(StoppedTerminal, StopGivesTheTerminalBackAndContinueShowsThePictureAgain) {
  show_picture();
  ASSERT_TRUE(wait_until([&] { return exists("pid"); }));
  int pid = std::stoi(dir.read("pid"));
  ASSERT_EQ(kill(pid, SIGTSTP), 0);
  ASSERT_TRUE(wait_until([&] { return exists("stopped"); })) << pane->capture();
  EXPECT_EQ(dir.read("stopped"), std::to_string(128 + SIGTSTP) + "\n");
  EXPECT_EQ(dir.read("during"), dir.read("before"));
  EXPECT_EQ(pane->query("#{alternate_on}"), "0");
  EXPECT_EQ(pane->query("#{cursor_flag}"), "1");
  EXPECT_EQ(mouse_reports(), "00");
  std::string shown = pane->capture();
  EXPECT_NE(shown.find("recommended-->1"), std::string::npos) << shown;

  std::ofstream(dir.file("go")) << "";
  ASSERT_TRUE(wait_until([&] { return whole_picture(kColumns, kRows); })) << pane->capture();
  EXPECT_EQ(pane->query("#{cursor_flag}"), "0");
  EXPECT_EQ(mouse_reports(), "11");
  expect_surface_shape();
  pane->keys({"x"});
  expect_given_back("0");
}

// zelto started in the background of an interactive shell, its grid's
// answer from a pipe, while another program reads the terminal in the
// foreground: it stops before it touches the terminal, so that no query of
// its reaches the terminal and no answer the foreground; brought to the
// foreground with fg it shows the picture, and one key ends it.
TEST(BackgroundTerminal, StopsUntilBroughtToTheForeground) {
  TempDir dir;
  RunResult sample = run({RIPLO_PATH}, {}, "");
  ASSERT_EQ(sample.status, 0);
  std::ofstream(dir.file("ripple.dat"), std::ios::binary) << sample.out;
  TmuxPane pane("cd '" + dir.path() + "' && PS1='$ ' exec bash --norc --noprofile -i", kColumns,
                kRows);
  ASSERT_TRUE(pane.started()) << "tmux could not start (" << TMUX_PATH << ")";
  ASSERT_TRUE(wait_until([&] { return pane.capture().find('$') != std::string::npos; }));
  pane.keys({"(sleep 0.5; echo 1) | TERM=xterm-256color ZELTO_DEVICE=terminal '" +
                 std::string(ZELTO_PATH) + "' ripple.dat >/dev/null 2>&1 & echo $! > pid; " +
                 "cat -v > seen",
             "Enter"});
  ASSERT_TRUE(wait_until([&] { return dir.read("pid").ends_with('\n'); }));
  const std::string pid = dir.read("pid");
  const std::string stat = "/proc/" + pid.substr(0, pid.size() - 1) + "/stat";
  // Stopped: the state after the command's name in parentheses.
  auto stopped = [&] {
    std::ifstream file(stat);
    std::string line;
    std::getline(file, line);
    size_t end = line.rfind(')');
    return end != std::string::npos && line.compare(end + 2, 1, "T") == 0;
  };
  EXPECT_TRUE(wait_until(stopped, std::chrono::seconds(20))) << pane.capture();
  pane.keys({"C-d"});
  ASSERT_TRUE(wait_until([&] { return pane.capture().find("Stopped") != std::string::npos; }))
      << pane.capture();
  EXPECT_EQ(dir.read("seen"), "");  // the foreground read nothing of zelto's
  pane.keys({"fg", "Enter"});
  ASSERT_TRUE(wait_until([&] { return pane.query("#{alternate_on}") == "1"; })) << pane.capture();
  pane.keys({"x"});
  ASSERT_TRUE(wait_until([&] { return pane.query("#{alternate_on}") == "0"; })) << pane.capture();
  pane.keys({"echo status=$?", "Enter"});
  ASSERT_TRUE(wait_until([&] { return pane.capture().find("status=0") != std::string::npos; }))
      << pane.capture();
  EXPECT_EQ(pane.query("#{cursor_flag}"), "1");
}

}  // namespace
