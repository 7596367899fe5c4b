// The png device on its own: what a picture that is written, or fails to
// be, leaves at PATH.
#include "png_device.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "graphics/graphics.h"
#include "graphics/testing/png_read.h"
#include "subprocess.h"
#include "graphics/testing/write_fixture.h"

namespace {

using Names = std::vector<std::string>;

const std::string kOld = "an earlier picture, to be kept whole";

// A screen whose picture takes some 30 KiB: every colour, seldom twice in a
// row.
Screen busy_screen() {
  Screen screen{320, 200, std::vector<uint8_t>(320 * 200)};
  for (size_t i = 0; i < screen.pixels.size(); ++i)
    screen.pixels[i] = static_cast<uint8_t>((i * 7 + i / 320) % 16);
  return screen;
}

class PngDevice : public ::testing::Test {
 protected:
  std::string path() const { return dir.file("p.png"); }

  // Starts the device on `name` and closes it; the child's status is 0 when
  // the picture was written, 1 when the device said why it was not, which
  // goes to standard error.
  int start_and_close(const std::string& name) {
    int16_t code = 0;
    std::string reason;
    std::unique_ptr<Device> device = start_png_device({name, screen, ""}, &code, &reason);
    if (!device)
      return 2;
    if (!device->close(screen, &reason)) {
      std::fprintf(stderr, "%s\n", reason.c_str());
      return 1;
    }
    return 0;
  }

  TempDir dir;
  const Screen screen = busy_screen();
};

// A file size limit that the picture runs into: reported as the failed
// write it is, with the signal at its default action or ignored, and the
// picture that was there before kept whole.
TEST_F(PngDevice, FileSizeLimitKeepsThePictureThatWasThere) {
  for (bool ignored : {false, true}) {
    for (bool existed : {true, false}) {
      SCOPED_TRACE(testing::Message() << "SIGXFSZ ignored " << ignored << ", file there "
                                      << existed);
      std::remove(path().c_str());
      if (existed)
        dir.write("p.png", kOld);
      const ChildResult child = in_child(
          [&] {
            if (ignored)
              signal(SIGXFSZ, SIG_IGN);
            return start_and_close(path());
          },
          4096);
      EXPECT_EQ(child.status, 1);
      EXPECT_EQ(child.err, "can not write " + path() + ": File too large\n");
      EXPECT_EQ(names_in(dir.path()), existed ? Names{"p.png"} : Names{});
      if (existed) {
        EXPECT_EQ(dir.read("p.png"), kOld);
      }
    }
  }
}

TEST_F(PngDevice, PipeWithoutReaderIsAFailedWrite) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  const std::string name = "/dev/fd/" + std::to_string(ends[1]);
  const ChildResult child = in_child([&] { return start_and_close(name); });
  close(ends[1]);
  EXPECT_EQ(child.status, 1);
  EXPECT_EQ(child.err, "can not write " + name + ": Broken pipe\n");
}

TEST_F(PngDevice, StartingChangesNothingAndAnAbortLeavesNothing) {
  dir.write("p.png", kOld);
  int16_t code = 0;
  std::string reason;
  std::unique_ptr<Device> device = start_png_device({path(), screen, ""}, &code, &reason);
  ASSERT_TRUE(device) << reason;
  EXPECT_EQ(dir.read("p.png"), kOld);
  device->abort();
  device->abort();
  EXPECT_EQ(dir.read("p.png"), kOld);
  EXPECT_EQ(names_in(dir.path()), Names{"p.png"});
}

TEST_F(PngDevice, ReplacedPictureKeepsThePermissions) {
  dir.write("p.png", kOld);
  ASSERT_EQ(chmod(path().c_str(), 0640), 0);
  ASSERT_EQ(start_and_close(path()), 0);
  struct stat st {};
  ASSERT_EQ(stat(path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  std::string reason;
  std::optional<Screen> back = read_png(path(), &reason);
  ASSERT_TRUE(back) << reason;
  EXPECT_EQ(back->pixels, screen.pixels);
  EXPECT_EQ(names_in(dir.path()), Names{"p.png"});
}

}  // namespace
