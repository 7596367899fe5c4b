// The operations in process, drawing to a PNG that is read back.
#include "graphics.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "graphics/devices/device.h"
#include "graphics/testing/png_read.h"
#include "graphics/raster/raster.h"
#include "screen.h"
#include "subprocess.h"
#include "graphics/testing/write_fixture.h"

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

class Graphics : public ::testing::Test {
 protected:
  void SetUp() override {
    use("png:" + picture());
    unsetenv("ZELTO_SIZE");
  }
  void TearDown() override {
    graph_abort();
    graph_set_grid(0, 0);
    unsetenv("ZELTO_DEVICE");
    unsetenv("ZELTO_SIZE");
    graphresult();
  }
  static void use(const std::string& device) { setenv("ZELTO_DEVICE", device.c_str(), 1); }
  std::string picture() const { return dir.file("p.png"); }

  // Opens with detection and expects success.
  void open() {
    int16_t driver = 0, mode = -1;
    initgraph(&driver, &mode, "c:\\gfx\\drivers");
    ASSERT_EQ(graphresult(), kGrOk) << grapherrormsg(driver);
    EXPECT_EQ(driver, 3);
    EXPECT_EQ(mode, 0);
  }
  // Opens and expects `code`, with the screen left closed.
  void open_fails(int16_t code) {
    int16_t driver = 0, mode = 0;
    initgraph(&driver, &mode, "");
    EXPECT_EQ(driver, code);
    EXPECT_EQ(graphresult(), code);
    EXPECT_EQ(graph_screen(), nullptr);
  }
  // Closes, expecting the picture written, and reads it back.
  Screen close_and_read() {
    closegraph();
    EXPECT_EQ(graphresult(), kGrOk);
    std::string reason;
    std::optional<Screen> back = read_png(picture(), &reason);
    EXPECT_TRUE(back) << reason;
    return back ? *back : Screen{};
  }

  TempDir dir;
};

struct Box {
  int left, top, right, bottom;
  bool on_outline(int x, int y) const {
    return within(x, y) && (x == left || x == right || y == top || y == bottom);
  }
  bool within(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

const int16_t kRectangle[] = {10, 10, 50, 10, 50, 30, 10, 30};
const Box kBox{10, 10, 50, 30};

TEST_F(Graphics, OpenScreenHasTheDefaults) {
  open();
  const Screen* screen = graph_screen();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->width, 640);
  EXPECT_EQ(screen->height, 480);
  EXPECT_EQ(std::count(screen->pixels.begin(), screen->pixels.end(), 0), 640 * 480);
  EXPECT_EQ(getmaxx(), 639);
  EXPECT_EQ(getmaxy(), 479);
  EXPECT_EQ(getmaxcolor(), 15);
  EXPECT_EQ(graph_getkey(), -1);  // nothing holds a png picture
  EXPECT_EQ(graphresult(), kGrOk);

  // The default fill is solid in colour 15, and so is the outline.
  fillpoly(4, kRectangle);
  EXPECT_EQ(screen->at(30, 20), 15);
  EXPECT_EQ(screen->at(10, 10), 15);
  EXPECT_EQ(screen->at(9, 10), 0);
  EXPECT_EQ(screen->at(51, 31), 0);
}

TEST_F(Graphics, SizeComesFromTheEnvironment) {
  setenv("ZELTO_SIZE", "1024x768", 1);
  open();
  EXPECT_EQ(getmaxx(), 1023);
  EXPECT_EQ(getmaxy(), 767);
  EXPECT_EQ(getmaxcolor(), 15);
  Screen back = close_and_read();
  EXPECT_EQ(back.width, 1024);
  EXPECT_EQ(back.height, 768);
}

// Without ZELTO_SIZE the mode is chosen for the grid the program is about to
// draw; with it, the size asked for stands whatever the grid.
TEST_F(Graphics, ModeIsChosenForTheGrid) {
  struct Case {
    int columns, rows;
    const char* size;
    int16_t maxx, maxy;
  };
  const Case cases[] = {
      {100, 100, nullptr, 639, 479},
      {319, 239, "", 639, 479},
      {320, 239, nullptr, 643, 482},
      {319, 240, nullptr, 643, 482},
      {403, 344, nullptr, 919, 689},
      {1000, 1000, "", 2667, 2000},
      {7, 500, nullptr, 1335, 1001},
      {32767, 2, nullptr, 8191, 6143},
      {32767, 32767, nullptr, 8191, 6143},
      {1000, 1000, "640x480", 639, 479},
      {5, 5, "8192x8192", 8191, 8191},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows) + " " +
                 (c.size ? c.size : "(unset)"));
    if (c.size)
      setenv("ZELTO_SIZE", c.size, 1);
    else
      unsetenv("ZELTO_SIZE");
    graph_set_grid(c.columns, c.rows);
    open();
    EXPECT_EQ(getmaxx(), c.maxx);
    EXPECT_EQ(getmaxy(), c.maxy);
    graph_abort();
  }
  // A refused size is refused for a big grid too.
  setenv("ZELTO_SIZE", "100x100", 1);
  graph_set_grid(1000, 1000);
  open_fails(kGrInvalidMode);
}

TEST_F(Graphics, GraphresultGivesTheCodeOnceThenResets) {
  open();
  setfillpattern("\xff\xff\xff\xff\xff\xff\xff\xff", 16);
  EXPECT_EQ(graphresult(), kGrError);
  EXPECT_EQ(graphresult(), kGrOk);
  EXPECT_STREQ(grapherrormsg(kGrError), "Graphics error");
}

// As in the old interface, every text comes in the one buffer that each
// call reuses: a pointer kept from an earlier call reads the latest text,
// never memory given back.
TEST_F(Graphics, ErrorTextsComeInOneBufferThatEveryCallReuses) {
  const char* first = grapherrormsg(kGrNotDetected);
  EXPECT_STREQ(first, "Graphics hardware not detected");
  // The longest name the environment can hand a program: an environment
  // string of 128 KiB, "ZELTO_DEVICE=" and the ending NUL included.
  for (size_t length : {size_t{300}, size_t{131072 - 14}}) {
    const std::string name(length, 'x');
    use(name);
    open_fails(kGrDeviceNotFound);
    const char* later = grapherrormsg(kGrDeviceNotFound);
    ASSERT_EQ(later, first) << length;
    EXPECT_EQ(std::string(first), "Device driver file not found (" + name + ")") << length;
  }
  EXPECT_EQ(grapherrormsg(kGrOk), first);
  EXPECT_STREQ(first, "No error");
}

TEST_F(Graphics, OperationsWithoutAScreenRecordNotInstalled) {
  const std::pair<const char*, std::function<void()>> calls[] = {
      {"clearviewport", [] { clearviewport(); }},
      {"getmaxx", [] { EXPECT_EQ(getmaxx(), 0); }},
      {"getmaxy", [] { EXPECT_EQ(getmaxy(), 0); }},
      {"getmaxcolor", [] { EXPECT_EQ(getmaxcolor(), 0); }},
      {"setfillpattern", [] { setfillpattern("\0\0\0\0\0\0\0\0", 1); }},
      {"fillpoly", [] { fillpoly(4, kRectangle); }},
  };
  for (const auto& [name, call] : calls) {
    call();
    EXPECT_EQ(graphresult(), kGrNotInstalled) << name;
  }
  closegraph();  // closing nothing is no failure
  EXPECT_EQ(graphresult(), kGrOk);
  EXPECT_STREQ(grapherrormsg(kGrNotInstalled), "(GFX) graphics not installed");
}

TEST_F(Graphics, FillpolyPaintsThePatternAndTheOutline) {
  open();
  // A solid ground of colour 2 first, to show that clear bits are painted
  // in the background colour rather than left alone.
  const int16_t ground[] = {0, 0, 100, 0, 100, 60, 0, 60};
  setfillpattern("\xff\xff\xff\xff\xff\xff\xff\xff", 2);
  fillpoly(4, ground);
  const uint8_t pattern[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x03, 0xF0};
  setfillpattern(reinterpret_cast<const char*>(pattern), 4);
  fillpoly(4, kRectangle);
  EXPECT_EQ(graphresult(), kGrOk);

  Screen back = close_and_read();
  ASSERT_EQ(back.width, 640);
  const Box ground_box{0, 0, 100, 60};
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 110; ++x) {
      int want = 0;
      if (kBox.on_outline(x, y) || ground_box.on_outline(x, y))
        want = 15;
      else if (kBox.within(x, y))
        want = (pattern[y % 8] >> (7 - x % 8)) & 1 ? 4 : 0;
      else if (ground_box.within(x, y))
        want = 2;
      ASSERT_EQ(back.at(x, y), want) << x << "," << y;
    }
}

// Rows that fillpoly holds to draw together reach the screen before it is
// looked at, written, or drawn over by another shape, with the pixels of
// each drawn in turn: a run of rows longer than one stack, a triangle and a
// change of pattern among them.
TEST_F(Graphics, HeldRowsAreThePaintersPicture) {
  open();
  Screen want{640, 480, std::vector<uint8_t>(640 * 480, 0)};
  const Viewport whole{0, 0, 639, 479};
  FillStyle style{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 15, 0};
  const auto draw = [&](const std::vector<int16_t>& p) {
    fillpoly(p.size() / 2, p.data());
    fill_polygon(want, whole, p.size() / 2, p.data(), style, 15);
  };
  const auto pattern = [&](const uint8_t (&bits)[8], int16_t colour) {
    setfillpattern(reinterpret_cast<const char*>(bits), colour);
    std::copy(std::begin(bits), std::end(bits), style.pattern);
    style.fill_colour = static_cast<uint8_t>(colour);
  };
  // Rows of 16002 points, most of them far right of the screen, so that a
  // stack holds only some of them.
  const auto rows = [&](int first, int count) {
    for (int r = first; r < first + count; ++r) {
      const auto base = static_cast<int16_t>(100 + r);
      std::vector<int16_t> p = {static_cast<int16_t>(r - 10), base};
      for (int c = 0; c < 16000; ++c) {
        p.push_back(static_cast<int16_t>(r - 10 + 2 * c));
        p.push_back(static_cast<int16_t>(base - 40 - (c * (r + 7)) % 97));
      }
      p.push_back(p[p.size() - 2]);
      p.push_back(base);
      draw(p);
    }
  };
  const uint8_t stripes[8] = {0xAA, 0x55, 0xAA, 0x55, 0xF0, 0x0F, 0, 0xFF};
  const uint8_t empty[8] = {};
  pattern(stripes, 9);
  rows(0, 150);
  draw({200, 50, 400, 120, 250, 300});
  rows(150, 200);
  const Screen* screen = graph_screen();
  ASSERT_TRUE(screen->pixels == want.pixels);
  pattern(empty, 15);
  rows(350, 100);
  ASSERT_TRUE(close_and_read().pixels == want.pixels);
}

// fillpolys draws as fillpoly does each polygon in turn: rows of 16002
// points beyond one stack, among them a triangle (with as many points),
// rows of no width, and rows whose columns are unevenly spaced, with a
// polygon drawn by fillpoly before, and the screen looked at between.
TEST_F(Graphics, PolygonsTogetherAreEachInTurn) {
  open();
  Screen want{640, 480, std::vector<uint8_t>(640 * 480, 0)};
  const Viewport whole{0, 0, 639, 479};
  const uint8_t stripes[8] = {0xAA, 0x55, 0xAA, 0x55, 0xF0, 0x0F, 0, 0xFF};
  setfillpattern(reinterpret_cast<const char*>(stripes), 9);
  FillStyle style{{}, 9, 0};
  std::copy(std::begin(stripes), std::end(stripes), style.pattern);
  constexpr size_t kPoints = 16002;
  const auto row = [](size_t r, int16_t* p) {
    const auto base = static_cast<int16_t>(100 + r);
    const auto left = static_cast<int16_t>(static_cast<int>(r) - 10);
    p[0] = left;
    p[1] = base;
    for (size_t c = 0; c + 2 < kPoints; ++c) {
      p[2 * c + 2] = static_cast<int16_t>(left + 2 * static_cast<int>(c));
      p[2 * c + 3] = static_cast<int16_t>(base - 40 - (c * (r + 7)) % 97);
    }
    p[2 * kPoints - 2] = p[2 * kPoints - 4];
    p[2 * kPoints - 1] = base;
    if (r == 170) {
      // A triangle's points, its last corner repeated.
      for (size_t i = 0; i < kPoints; ++i) {
        p[2 * i] = static_cast<int16_t>(i == 0 ? 200 : i == 1 ? 400 : 250);
        p[2 * i + 1] = static_cast<int16_t>(i == 0 ? 50 : i == 1 ? 120 : 300);
      }
    }
    if (r >= 200 && r < 230)
      for (size_t i = 0; i < kPoints; ++i) p[2 * i] = static_cast<int16_t>(r);  // no width
    if (r % 97 == 5) p[8] = static_cast<int16_t>(p[8] + 1);  // a column off its step
  };
  std::vector<int16_t> points(2 * kPoints);
  const auto paint = [&](size_t from, size_t to) {
    for (size_t r = from; r < to; ++r) {
      row(r, points.data());
      fill_polygon(want, whole, kPoints, points.data(), style, 15);
    }
  };
  fillpoly(4, kRectangle);
  fill_polygon(want, whole, 4, kRectangle, style, 15);
  fillpolys(150, kPoints, row);
  paint(0, 150);
  ASSERT_TRUE(graph_screen()->pixels == want.pixels);
  fillpolys(300, kPoints, [&](size_t i, int16_t* p) { row(150 + i, p); });
  paint(150, 450);
  ASSERT_TRUE(close_and_read().pixels == want.pixels);
}

// A device that keeps every polygon is told of those fillpolys gives as
// fillpoly tells it of each, in their order, and the screen drawn from its
// copy is the same: the file written from them is the same, byte for byte.
TEST_F(Graphics, PolygonsTogetherAreKeptEachInTurn) {
  constexpr size_t kPoints = 2002;
  const auto row = [](size_t r, int16_t* p) {
    const auto base = static_cast<int16_t>(150 + r);
    const auto left = static_cast<int16_t>(static_cast<int>(r % 50) - 20);
    p[0] = left;
    p[1] = base;
    for (size_t c = 0; c + 2 < kPoints; ++c) {
      p[2 * c + 2] = static_cast<int16_t>(left + static_cast<int>(c) / 3);
      p[2 * c + 3] = static_cast<int16_t>(base - 30 - (c * (r + 3)) % 89);
    }
    p[2 * kPoints - 2] = p[2 * kPoints - 4];
    p[2 * kPoints - 1] = base;
    if (r == 77) p[6] = static_cast<int16_t>(p[6] + 300);  // not a row: drawn on its own
  };
  std::string files[2];
  std::vector<uint8_t> screens[2];
  for (int together = 0; together < 2; ++together) {
    SCOPED_TRACE(together);
    files[together] = dir.file("p" + std::to_string(together) + ".svg");
    use("svg:" + files[together]);
    int16_t driver = 0, mode = -1;
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), kGrOk);
    clearviewport();
    fillpoly(4, kRectangle);
    std::vector<int16_t> points(2 * kPoints);
    if (together) {
      fillpolys(150, kPoints, row);
      fillpoly(4, kRectangle);
      fillpolys(150, kPoints, [&](size_t i, int16_t* p) { row(150 + i, p); });
    } else {
      for (size_t r = 0; r < 300; ++r) {
        row(r, points.data());
        fillpoly(kPoints, points.data());
        if (r == 149) fillpoly(4, kRectangle);
      }
    }
    screens[together] = graph_screen()->pixels;
    closegraph();
    ASSERT_EQ(graphresult(), kGrOk);
  }
  EXPECT_TRUE(screens[0] == screens[1]);
  std::ifstream one(files[0]), two(files[1]);
  const std::string a((std::istreambuf_iterator<char>(one)), std::istreambuf_iterator<char>());
  const std::string b((std::istreambuf_iterator<char>(two)), std::istreambuf_iterator<char>());
  EXPECT_GT(a.size(), 10000u);
  EXPECT_TRUE(a == b);
}

TEST_F(Graphics, RefusedFillColourLeavesThePatternAsItWas) {
  open();
  setfillpattern("\xff\xff\xff\xff\xff\xff\xff\xff", 5);
  EXPECT_EQ(graphresult(), kGrOk);
  const int16_t refused[] = {16, -1, 255, -32768};
  for (int16_t colour : refused) {
    setfillpattern("\x0f\x0f\x0f\x0f\x0f\x0f\x0f\x0f", colour);
    EXPECT_EQ(graphresult(), kGrError) << colour;
  }
  setfillpattern(nullptr, 3);
  EXPECT_EQ(graphresult(), kGrError);
  fillpoly(4, kRectangle);
  Screen back = close_and_read();
  for (int y = 11; y < 30; ++y)
    for (int x = 11; x < 50; ++x)
      ASSERT_EQ(back.at(x, y), 5) << x << "," << y;
}

TEST_F(Graphics, FillpolyTakesVerticesAcrossTheWholeRangeAndClips) {
  open();
  setfillpattern("\xff\xff\xff\xff\xff\xff\xff\xff", 4);
  const int16_t huge[] = {-32768, -32768, 32767, -32768, 32767, 32767, -32768, 32767};
  fillpoly(4, huge);
  const Screen* screen = graph_screen();
  EXPECT_EQ(std::count(screen->pixels.begin(), screen->pixels.end(), 4), 640 * 480);
}

TEST_F(Graphics, FillpolyWithoutPointsDrawsNothing) {
  open();
  fillpoly(5, nullptr);
  fillpoly(0, nullptr);
  EXPECT_EQ(graphresult(), kGrOk);
  const Screen* screen = graph_screen();
  EXPECT_EQ(std::count(screen->pixels.begin(), screen->pixels.end(), 0), 640 * 480);
}

TEST_F(Graphics, ClearviewportKeepsTheFillSettings) {
  open();
  setfillpattern("\xff\xff\xff\xff\xff\xff\xff\xff", 6);
  fillpoly(4, kRectangle);
  clearviewport();
  const Screen* screen = graph_screen();
  EXPECT_EQ(std::count(screen->pixels.begin(), screen->pixels.end(), 0), 640 * 480);
  fillpoly(4, kRectangle);
  EXPECT_EQ(screen->at(30, 20), 6);
}

TEST_F(Graphics, DevicesThatCanNotOpen) {
  struct Case {
    std::string device;
    const char* size;
    int16_t code;
    const char* text;
  };
  const Case cases[] = {
      {"plotter", nullptr, kGrDeviceNotFound, "Device driver file not found (plotter)"},
      {"png:", nullptr, kGrDeviceNotFound, "Device driver file not found (png:)"},
      {"plotter", "1x1", kGrDeviceNotFound, "Device driver file not found (plotter)"},
      {"window", nullptr, kGrNotDetected, "Graphics hardware not detected"},
      {"terminal", nullptr, kGrNotDetected, "Graphics hardware not detected"},
      {"", nullptr, kGrNotDetected, "Graphics hardware not detected"},
      {"png:" + picture(), "10x10", kGrInvalidMode, "Invalid graphics mode for selected driver"},
      {"window", "10x10", kGrInvalidMode, "Invalid graphics mode for selected driver"},
  };
  // Checked where neither a display nor a terminal can be had: in a child
  // in a session of its own, so without a controlling terminal, and with
  // no display named, whatever the machine running the tests offers.
  auto check_every_case = [&] {
    setsid();
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    int wrong = 0;
    for (const Case& c : cases) {
      use(c.device);
      if (c.size)
        setenv("ZELTO_SIZE", c.size, 1);
      else
        unsetenv("ZELTO_SIZE");
      int16_t driver = 0, mode = 0;
      initgraph(&driver, &mode, "");
      int16_t code = graphresult();
      if (code != c.code || driver != c.code || graph_screen() ||
          std::string(grapherrormsg(c.code)) != c.text) {
        std::fprintf(stderr, "%s: code %d\n", c.device.c_str(), code);
        ++wrong;
      }
      graph_abort();
    }
    std::fflush(stderr);
    const bool right = wrong == 0 && !exists(picture());
    // _Exit runs no destructors: the child's own directory goes first.
    std::error_code ignored;
    std::filesystem::remove_all(dir.path(), ignored);
    std::_Exit(right ? 0 : 1);
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(check_every_case(), ::testing::ExitedWithCode(0), "");
}

TEST_F(Graphics, UncreatablePathIsAnIoError) {
  std::string path = dir.file("no/such/dir/p.png");
  use("png:" + path);
  testing::internal::CaptureStderr();
  open_fails(kGrIoError);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "zelto: can not create " + path + ": No such file or directory\n");
  EXPECT_STREQ(grapherrormsg(kGrIoError), "Graphics I/O error");
}

TEST_F(Graphics, FailedWriteAtCloseIsAnIoError) {
  use("png:/dev/full");
  open();
  testing::internal::CaptureStderr();
  closegraph();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "zelto: can not write /dev/full: No space left on device\n");
  EXPECT_EQ(graphresult(), kGrIoError);
  EXPECT_EQ(graph_screen(), nullptr);
  EXPECT_TRUE(exists("/dev/full"));  // not this run's file, so never removed
}

TEST_F(Graphics, AbortLeavesNoPictureOfItsOwn) {
  open();
  EXPECT_EQ(names_in(dir.path()).size(), 1u);  // the picture's file, not yet at its name
  graph_abort();
  EXPECT_EQ(graph_screen(), nullptr);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});
  graph_abort();  // nothing open: nothing to do

  // A file that was there before is the user's: kept as it was.
  std::string before = dir.write("old.png", "old");
  use("png:" + before);
  open();
  graph_abort();
  EXPECT_EQ(dir.read("old.png"), "old");
}

// The way out that a device takes when the picture can not go on: the
// display given back without output, then the reason, then status 1.
TEST_F(Graphics, EndRunGivesTheDisplayBackAndEndsWithTheReason) {
  EXPECT_EXIT(
      {
        open();
        fillpoly(4, kRectangle);
        end_run("the picture can not go on");
      },
      testing::ExitedWithCode(1), "^zelto: the picture can not go on\n$");
  EXPECT_FALSE(exists(picture()));  // aborted: no picture of its own is left
  // With no screen open there is nothing to give back.
  EXPECT_EXIT(end_run("nothing open"), testing::ExitedWithCode(1), "^zelto: nothing open\n$");
}

TEST_F(Graphics, PictureReplacesWhatTheFileHeld) {
  // Written over a longer file, the picture leaves nothing of it behind.
  open();
  fillpoly(4, kRectangle);
  const Screen drawn = close_and_read();
  const std::string fresh = dir.read("p.png");
  dir.write("p.png", std::string(fresh.size() * 3, 'x'));
  open();
  fillpoly(4, kRectangle);
  EXPECT_EQ(close_and_read().pixels, drawn.pixels);
  EXPECT_EQ(dir.read("p.png"), fresh);

  // Written over a shorter one, likewise.
  dir.write("p.png", "old");
  open();
  fillpoly(4, kRectangle);
  closegraph();
  EXPECT_EQ(dir.read("p.png"), fresh);
}

const rlimit kNoCore{0, 0};

// A signal that ends the process while the screen is open aborts the device
// first, then ends the process as that signal does.
TEST_F(Graphics, SignalAbortsTheDevice) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child's directory is this one
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGSEGV}) {
    SCOPED_TRACE(sig);
    EXPECT_EXIT(
        {
          setrlimit(RLIMIT_CORE, &kNoCore);  // a crash signal leaves no core
          int16_t driver = 0;
          int16_t mode = 0;
          initgraph(&driver, &mode, "");
          if (graphresult() == kGrOk && !names_in(dir.path()).empty())
            raise(sig);
          std::exit(0);
        },
        testing::KilledBySignal(sig), "");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});
  }
}

TEST_F(Graphics, SignalsAreCaughtOnlyWhileTheScreenIsOpen) {
  struct sigaction before {};
  struct sigaction now {};
  sigaction(SIGTERM, nullptr, &before);
  open();
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_NE(now.sa_handler, before.sa_handler);
  closegraph();
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, before.sa_handler);
}

TEST_F(Graphics, OpeningAgainClosesFirst) {
  open();
  setfillpattern("\xff\xff\xff\xff\xff\xff\xff\xff", 9);
  fillpoly(4, kRectangle);
  std::string first = picture();
  use("png:" + dir.file("second.png"));
  open();
  EXPECT_EQ(std::count(graph_screen()->pixels.begin(), graph_screen()->pixels.end(), 0),
            640 * 480);
  std::string reason;
  std::optional<Screen> back = read_png(first, &reason);
  ASSERT_TRUE(back) << reason;
  EXPECT_EQ(back->at(30, 20), 9);
}

}  // namespace
