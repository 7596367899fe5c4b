// The svg and pdf devices on their own: what a picture that is written, or
// fails to be, leaves at PATH.
#include "vector_device.h"

#include <gtest/gtest.h>

#include "graphics/raster/raster.h"
#include "graphics/testing/write_fixture.h"
#include "subprocess.h"

namespace {

using Names = std::vector<std::string>;

const std::string kOld = "an earlier picture, to be kept whole";

struct Format {
  const char* name;
  DeviceStart start;
  std::string signature;  // how the file begins
};
const Format kFormats[] = {
    {"svg", start_svg_device, "<?xml"},
    {"pdf", start_pdf_device, "%PDF-"},
};

class VectorDevice : public ::testing::Test {
 protected:
  std::string path() const { return dir.file("p.vec"); }

  // Draws a picture of some 100 polygons, with a file of many KiB, through
  // a device started on `name` and on the screen, as the operations do, and
  // closes it; the status is 0 when the
  // picture was written, 1 when the device said why not, on standard error.
  int draw_and_close(const Format& format, const std::string& name) {
    int16_t code = 0;
    std::string reason;
    std::unique_ptr<Device> device = format.start({name, screen, "zelto - p"}, &code, &reason);
    if (!device)
      return 2;
    const Viewport whole{0, 0, screen.width - 1, screen.height - 1};
    const FillStyle style{{0, 0, 0, 0, 0, 0, 0, 0}, 15, 0};
    device->cleared(whole, 0);
    for (int16_t row = 0; row < 100; ++row) {
      std::vector<int16_t> points = {row, 150};
      // Rows of many peaks a pixel or two apart: lines, not areas.
      for (int16_t x = 0; x < 50; ++x)
        points.insert(points.end(), {static_cast<int16_t>(row + 3 * x),
                                     static_cast<int16_t>(100 + row / 2 - (x * x * row) % 41)});
      points.insert(points.end(), {static_cast<int16_t>(row + 147), 150});
      device->filled(whole, points.size() / 2, points.data(), style, 15);
      fill_polygon(screen, whole, points.size() / 2, points.data(), style, 15);
    }
    if (!device->close(screen, &reason)) {
      std::fprintf(stderr, "%s\n", reason.c_str());
      return 1;
    }
    return 0;
  }

  TempDir dir;
  Screen screen{320, 200, std::vector<uint8_t>(320 * 200)};
};

TEST_F(VectorDevice, WritesTheWholeFile) {
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.name);
    dir.write("p.vec", kOld);
    ASSERT_EQ(draw_and_close(format, path()), 0);
    const std::string bytes = dir.read("p.vec");
    EXPECT_EQ(bytes.substr(0, format.signature.size()), format.signature);
    EXPECT_GT(bytes.size(), 4096u);
    EXPECT_EQ(names_in(dir.path()), Names{"p.vec"});
  }
}

TEST_F(VectorDevice, PathThatCanNotBeCreated) {
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.name);
    const std::string name = dir.file("no/such/dir/p.vec");
    int16_t code = 0;
    std::string reason;
    EXPECT_EQ(format.start({name, screen, ""}, &code, &reason), nullptr);
    EXPECT_EQ(code, kGrIoError);
    EXPECT_EQ(reason, "can not create " + name + ": No such file or directory");
  }
}

// A full disk and a file size limit are failed writes, and the picture that
// was there before stays whole.
TEST_F(VectorDevice, FailedWriteKeepsThePictureThatWasThere) {
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.name);
    const ChildResult full = in_child([&] { return draw_and_close(format, "/dev/full"); });
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "can not write /dev/full: No space left on device\n");

    dir.write("p.vec", kOld);
    const ChildResult limited = in_child([&] { return draw_and_close(format, path()); }, 4096);
    EXPECT_EQ(limited.status, 1);
    EXPECT_EQ(limited.err, "can not write " + path() + ": File too large\n");
    EXPECT_EQ(dir.read("p.vec"), kOld);
    EXPECT_EQ(names_in(dir.path()), Names{"p.vec"});
  }
}

TEST_F(VectorDevice, NoKeyToWaitForAndAnAbortLeavesNothing) {
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.name);
    dir.write("p.vec", kOld);
    int16_t code = 0;
    std::string reason;
    std::unique_ptr<Device> device = format.start({path(), screen, ""}, &code, &reason);
    ASSERT_TRUE(device) << reason;
    EXPECT_EQ(device->wait_key(screen), -1);
    device->cleared({0, 0, 319, 199}, 0);
    device->abort();
    device->abort();
    device.reset();
    EXPECT_EQ(dir.read("p.vec"), kOld);
    EXPECT_EQ(names_in(dir.path()), Names{"p.vec"});
  }
}

}  // namespace
