/*
 * Checks how grabs are named and saved by reading the files back: pictures are decoded and
 * compared with the screen, files that were there before byte for byte. Failures are provoked with
 * a missing directory and, in a child process, a file size limit.
 */
#include "grab_file.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

#include "graphics/testing/png_read.h"
#include "subprocess.h"
#include "graphics/testing/write_fixture.h"

namespace {

TEST(GrabName, ThreeDigitsAtLeast) {
  EXPECT_EQ(grab_name(1), "zelto-001.png");
  EXPECT_EQ(grab_name(42), "zelto-042.png");
  EXPECT_EQ(grab_name(999), "zelto-999.png");
  EXPECT_EQ(grab_name(1000), "zelto-1000.png");
  EXPECT_EQ(grab_name(kLastGrab), "zelto-99999.png");
}

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class Grab : public ::testing::Test {
 protected:
  // More than two colours, so the PNG takes four bits a pixel and holds the colour numbers
  // themselves.
  Grab() : screen{4, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15}} {}
  void expect_picture(const std::string& name) {
    std::string reason;
    std::optional<Screen> back = read_png(dir.file(name), &reason);
    // A failed ASSERT leaves only this helper, before the empty optional is read; the calling test
    // goes on.
    ASSERT_TRUE(back) << reason;
    EXPECT_EQ(back->width, screen.width);
    EXPECT_EQ(back->height, screen.height);
    EXPECT_EQ(back->pixels, screen.pixels);
  }
  TempDir dir;
  Screen screen;
};

TEST_F(Grab, NumbersCountUpFromOne) {
  std::string reason;
  EXPECT_EQ(grab_screen(dir.path(), screen, &reason), "zelto-001.png");
  EXPECT_EQ(grab_screen(dir.path(), screen, &reason), "zelto-002.png");
  expect_picture("zelto-001.png");
  expect_picture("zelto-002.png");
}

TEST_F(Grab, TakesTheFirstFreeNumberAndKeepsEveryExistingFile) {
  dir.write("zelto-001.png", "mine");
  dir.write("zelto-003.png", "also mine");
  // Without the padding this is not grab_name(2), so number 2 is still free.
  dir.write("zelto-2.png", "not the name");
  std::string reason;
  EXPECT_EQ(grab_screen(dir.path(), screen, &reason), "zelto-002.png");
  EXPECT_EQ(grab_screen(dir.path(), screen, &reason), "zelto-004.png");
  EXPECT_EQ(contents(dir.file("zelto-001.png")), "mine");
  EXPECT_EQ(contents(dir.file("zelto-003.png")), "also mine");
  expect_picture("zelto-002.png");
}

TEST_F(Grab, ADirectoryInTheWayIsTakenToo) {
  // The exclusive open gives EEXIST for a directory as for a file, so number 1 is passed over.
  ASSERT_EQ(mkdir(dir.file("zelto-001.png").c_str(), 0777), 0);
  std::string reason;
  EXPECT_EQ(grab_screen(dir.path(), screen, &reason), "zelto-002.png");
}

// A grab that runs into the file size limit fails with the reason and
// leaves no partial file; the window stays, since the process goes on.
TEST_F(Grab, FileSizeLimitIsAFailedGrab) {
  Screen big{320, 200, std::vector<uint8_t>(320 * 200)};
  // Neighbours differ by 7 modulo 16, which leaves no runs for Z_RLE to shorten: the 32000 packed
  // bytes stay well over 4096 when deflated.
  for (size_t i = 0; i < big.pixels.size(); ++i)
    big.pixels[i] = static_cast<uint8_t>((i * 7 + i / 320) % 16);
  const ChildResult child = in_child(
      [&] {
        std::string reason;
        if (grab_screen(dir.path(), big, &reason))
          return 2;
        std::fputs(reason.c_str(), stderr);
        return 1;
      },
      4096);
  EXPECT_EQ(child.status, 1);
  EXPECT_EQ(child.err, "File too large");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});
}

TEST_F(Grab, UnwritableDirectoryGivesTheReason) {
  std::string reason;
  // ENOENT is not EEXIST, so the search ends at number 1 instead of trying every name.
  EXPECT_EQ(grab_screen(dir.file("missing"), screen, &reason), std::nullopt);
  EXPECT_EQ(reason, "No such file or directory");
}

}  // namespace
