#include "png_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sched.h>
#include <unistd.h>
#include <zlib.h>

#include "graphics/testing/png_read.h"
#include "png_file_stripes.h"
#include "subprocess.h"

namespace {

// A screen in which every colour number shows up, at odd places too.
Screen every_colour(int width, int height) {
  Screen screen{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height)};
  for (size_t i = 0; i < screen.pixels.size(); ++i)
    screen.pixels[i] = static_cast<uint8_t>((i * 7 + i / width) % 16);
  return screen;
}

bool write_file(const std::string& path, const Screen& screen, std::string* err) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    *err = std::strerror(errno);
    return false;
  }
  bool ok = write_png(fd, screen, err);
  close(fd);
  return ok;
}

class PngFile : public ::testing::Test {
 protected:
  TempDir dir;
  std::string reason;
};

TEST_F(PngFile, WrittenScreenReadsBackTheSame) {
  for (auto [w, h] : {std::pair{1, 1}, {3, 2}, {320, 200}, {17, 5}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    Screen screen = every_colour(w, h);
    std::string path = dir.file("round.png");
    ASSERT_TRUE(write_file(path, screen, &reason)) << reason;
    std::optional<Screen> back = read_png(path, &reason);
    ASSERT_TRUE(back) << reason;
    EXPECT_EQ(back->width, w);
    EXPECT_EQ(back->height, h);
    EXPECT_EQ(back->pixels, screen.pixels);
  }
}

TEST_F(PngFile, FileIsIndexedWithThePaletteInOrder) {
  std::string path = dir.file("indexed.png");
  ASSERT_TRUE(write_file(path, every_colour(16, 1), &reason)) << reason;
  std::string png = dir.read("indexed.png");
  // IHDR comes first: 8 bytes of signature, length, type, width, height,
  // then bit depth and colour type.
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(png[24], 4);  // bit depth
  EXPECT_EQ(png[25], 3);  // palette colour
  size_t plte = png.find("PLTE");
  ASSERT_NE(plte, std::string::npos);
  std::string palette = png.substr(plte + 4, 48);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(static_cast<uint8_t>(palette[3 * i]), (kPalette[i] >> 16) & 0xFF) << i;
    EXPECT_EQ(static_cast<uint8_t>(palette[3 * i + 1]), (kPalette[i] >> 8) & 0xFF) << i;
    EXPECT_EQ(static_cast<uint8_t>(palette[3 * i + 2]), kPalette[i] & 0xFF) << i;
  }
}

TEST_F(PngFile, FewColoursTakeOneBitAPixelWithJustThose) {
  // The colours each screen is made of, in a pattern that puts each of them
  // at every place of a byte: two colours or one take one bit a pixel and
  // just those palette entries, three the whole palette at four bits.
  const std::vector<uint8_t> cases[] = {{0, 15}, {15, 0}, {9, 3}, {7}, {0, 15, 4}};
  for (const std::vector<uint8_t>& colours : cases) {
    for (auto [w, h] : {std::pair{1, 1}, {7, 3}, {8, 2}, {9, 4}, {17, 5}, {640, 3}}) {
      SCOPED_TRACE(testing::Message() << colours.size() << " colours, " << w << "x" << h);
      Screen screen{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h)};
      for (size_t i = 0; i < screen.pixels.size(); ++i)
        screen.pixels[i] = colours[(i * i / 3 + i / 5) % colours.size()];
      for (size_t k = 0; k < colours.size() && k < screen.pixels.size(); ++k)
        screen.pixels[k] = colours[k];  // every colour shows up where there is room
      const size_t used = std::min(colours.size(), screen.pixels.size());
      ASSERT_TRUE(write_file(dir.file("few.png"), screen, &reason)) << reason;
      std::optional<Screen> back = read_png(dir.file("few.png"), &reason);
      ASSERT_TRUE(back) << reason;
      EXPECT_EQ(back->pixels, screen.pixels);
      const std::string png = dir.read("few.png");
      ASSERT_GT(png.size(), 33u);
      EXPECT_EQ(png[24], used > 2 ? 4 : 1);  // bit depth
      EXPECT_EQ(png[25], 3);                 // palette colour
      const size_t plte = png.find("PLTE");
      ASSERT_NE(plte, std::string::npos);
      const auto length = static_cast<size_t>(static_cast<uint8_t>(png[plte - 1]));
      EXPECT_EQ(length, 3 * (used > 2 ? 16 : used));
    }
  }
}

// A screen big enough to be looked at and packed in parts on several
// threads, with its colours where the parts must be put together to see
// them: in one half only, in one pixel at either end, a different pair in
// each half.
TEST_F(PngFile, BigScreensInPartsGiveTheWholeScreensColours) {
  constexpr int w = 2048, h = 1100;
  constexpr size_t n = size_t{w} * h, half = n / 2;
  const struct {
    const char* name;
    uint8_t (*colour)(size_t i);
    size_t used;
  } cases[] = {
      {"one colour", [](size_t) -> uint8_t { return 7; }, 1},
      {"one in each half", [](size_t i) -> uint8_t { return i < half ? 3 : 12; }, 2},
      // The second colour away from where a part is likely to begin.
      {"a pair throughout", [](size_t i) -> uint8_t { return i % w == 1000 ? 15 : 0; }, 2},
      {"one, then a pair", [](size_t i) -> uint8_t { return i < half || i % 3 ? 1 : 2; }, 2},
      {"a third in the last pixel",
       [](size_t i) -> uint8_t { return i == n - 1 ? 4 : i % 5 ? 0 : 15; }, 3},
      {"a third in the first pixel",
       [](size_t i) -> uint8_t { return i == 0 ? 4 : i % 5 ? 0 : 15; }, 3},
      {"another pair in each half",
       [](size_t i) -> uint8_t { return i % 4 ? 0 : i < half ? 15 : 9; }, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen{w, h, std::vector<uint8_t>(n)};
    for (size_t i = 0; i < n; ++i) screen.pixels[i] = c.colour(i);
    ASSERT_TRUE(write_file(dir.file("big.png"), screen, &reason)) << reason;
    std::optional<Screen> back = read_png(dir.file("big.png"), &reason);
    ASSERT_TRUE(back) << reason;
    EXPECT_TRUE(back->pixels == screen.pixels);
    const std::string png = dir.read("big.png");
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png[24], c.used > 2 ? 4 : 1);  // bit depth
    const size_t plte = png.find("PLTE");
    ASSERT_NE(plte, std::string::npos);
    EXPECT_EQ(static_cast<size_t>(static_cast<uint8_t>(png[plte - 1])),
              3 * (c.used > 2 ? 16 : c.used));
  }
}

// The chunks of a PNG after its signature: type and data, each one's CRC
// checked.
std::vector<std::pair<std::string, std::string>> chunks_of(const std::string& png) {
  std::vector<std::pair<std::string, std::string>> chunks;
  for (size_t at = 8; at + 12 <= png.size();) {
    const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(png[i])); };
    const size_t length = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
    const std::string type_and_data = png.substr(at + 4, 4 + length);
    const uint32_t crc = byte(at + 8 + length) << 24 | byte(at + 9 + length) << 16 |
                         byte(at + 10 + length) << 8 | byte(at + 11 + length);
    EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(type_and_data.data()),
                    static_cast<uInt>(type_and_data.size())),
              crc)
        << type_and_data.substr(0, 4);
    chunks.emplace_back(type_and_data.substr(0, 4), type_and_data.substr(4));
    at += 12 + length;
  }
  return chunks;
}

// The screen's PNG, encoded with the process held to `cores` cores.
std::vector<uint8_t> encoded_on(unsigned cores, const Screen& screen) {
  cpu_set_t old, some;
  EXPECT_EQ(sched_getaffinity(0, sizeof old, &old), 0);
  CPU_ZERO(&some);
  for (unsigned c = 0, taken = 0; c < CPU_SETSIZE && taken < cores; ++c)
    if (CPU_ISSET(c, &old)) {
      CPU_SET(c, &some);
      ++taken;
    }
  EXPECT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
  std::vector<uint8_t> bytes;
  std::string reason;
  EXPECT_TRUE(encode_png(screen, bytes, &reason)) << reason;
  sched_setaffinity(0, sizeof old, &old);
  return bytes;
}

// Big screens, whose image data is deflated in stripes: read back the same,
// at either depth, with one stripe a row or many and a last one short, and
// as one zlib stream whose check is the whole's; and the same bytes on one
// core as on many.
TEST_F(PngFile, BigScreensInStripesReadBackTheSame) {
  const struct {
    const char* name;
    int width, height;
    int colours;
  } cases[] = {
      {"just big enough, 4 bits", 2048, 2048, 16},
      {"just big enough, 1 bit", 2048, 2048, 2},
      {"the 1000 x 1000 grid's screen", 2668, 2001, 2},
      {"a stripe a row, 4 bits", 262144, 32, 16},
      {"stripes not a multiple, 1 bit", 8192, 1030, 2},
      {"one colour", 3001, 2797, 1},
      {"just too small, 4 bits", 2048, 2047, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t n = static_cast<size_t>(c.width) * c.height;
    Screen screen = every_colour(c.width, c.height);
    if (c.colours <= 2)
      for (size_t i = 0; i < n; ++i)
        screen.pixels[i] = c.colours == 1 || (i / 61 + i / c.width) % 3 ? 4 : 14;
    const std::vector<uint8_t> bytes = encoded_on(15, screen);
    EXPECT_TRUE(encoded_on(1, screen) == bytes);
    const std::string path = dir.file("big.png");
    {
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
      close(fd);
    }
    std::optional<Screen> back = read_png(path, &reason);
    ASSERT_TRUE(back) << reason;
    EXPECT_EQ(back->width, c.width);
    EXPECT_EQ(back->height, c.height);
    EXPECT_TRUE(back->pixels == screen.pixels);
    // The image data on its own, inflated by zlib, whose check of the whole
    // must hold.
    const std::string png(bytes.begin(), bytes.end());
    std::string data;
    std::vector<std::string> types;
    size_t idats = 0;
    for (const auto& [type, chunk] : chunks_of(png)) {
      if (types.empty() || types.back() != type)
        types.push_back(type);
      if (type == "IDAT") {
        data += chunk;
        ++idats;
      }
    }
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
    const int depth = c.colours > 2 ? 4 : 1;
    const size_t line = 1 + (static_cast<size_t>(c.width) * depth + 7) / 8;
    if (n >= kStripedPixels) {  // a chunk a stripe
      EXPECT_EQ(idats, (c.height + stripe_rows(line) - 1) / stripe_rows(line));
    }
    std::vector<uint8_t> lines(line * c.height + 1);
    uLongf size = static_cast<uLongf>(lines.size());
    EXPECT_EQ(uncompress(lines.data(), &size, reinterpret_cast<const Bytef*>(data.data()),
                         static_cast<uLong>(data.size())),
              Z_OK);
    EXPECT_EQ(size, line * c.height);
    EXPECT_EQ(png[24], depth);
  }
}

static_assert(size_t{2048} * 2048 == kStripedPixels, "the cases above stand either side of it");

// Every picture below the stripes' size keeps the image data that one
// deflate of all its lines gives, as libpng made it row by row before there
// were stripes: the screens of the old PC, the biggest desktop and the one
// just too small for stripes.
TEST_F(PngFile, SmallerScreensAreOneDeflateOfTheWhole) {
  const struct {
    int width, height;
    int colours;
  } cases[] = {{640, 480, 2}, {640, 480, 16}, {1024, 768, 2}, {2560, 1440, 2}, {2048, 2047, 2},
               {2048, 2047, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << ", " << c.colours);
    const size_t n = static_cast<size_t>(c.width) * c.height;
    Screen screen = every_colour(c.width, c.height);
    if (c.colours == 2)
      for (size_t i = 0; i < n; ++i) screen.pixels[i] = (i / 61 + i / c.width) % 3 ? 0 : 15;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(encode_png(screen, bytes, &reason)) << reason;
    std::string data;
    for (const auto& [type, chunk] : chunks_of(std::string(bytes.begin(), bytes.end())))
      if (type == "IDAT") data += chunk;
    // The lines as the file holds them: no filter, the row packed.
    const int depth = c.colours > 2 ? 4 : 1;
    const size_t line = 1 + (static_cast<size_t>(c.width) * depth + 7) / 8;
    std::vector<uint8_t> lines(line * c.height, 0);
    for (size_t y = 0; y < static_cast<size_t>(c.height); ++y)
      for (size_t x = 0; x < static_cast<size_t>(c.width); ++x) {
        const uint8_t pixel = screen.pixels[y * c.width + x];
        uint8_t& byte = lines[y * line + 1 + x * depth / 8];
        byte = static_cast<uint8_t>(byte | (depth == 4 ? pixel << (x % 2 ? 0 : 4)
                                                       : (pixel == 15) << (7 - x % 8)));
      }
    z_stream z{};
    ASSERT_EQ(deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_RLE), Z_OK);
    std::string whole(deflateBound(&z, static_cast<uLong>(lines.size())), '\0');
    z.next_in = lines.data();
    z.avail_in = static_cast<uInt>(lines.size());
    z.next_out = reinterpret_cast<Bytef*>(whole.data());
    z.avail_out = static_cast<uInt>(whole.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    whole.resize(z.total_out);
    deflateEnd(&z);
    EXPECT_TRUE(data == whole);
  }
}

TEST_F(PngFile, FailedWriteGivesTheSystemsReason) {
  // A small picture and one deflated in stripes.
  for (auto [w, h] : {std::pair{320, 200}, {4096, 2048}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    reason.clear();
    EXPECT_FALSE(write_png(fd, every_colour(w, h), &reason));
    close(fd);
    EXPECT_EQ(reason, "No space left on device");
  }
}

TEST_F(PngFile, ReadRefusesWhatIsNoPictureOfColourNumbers) {
  EXPECT_FALSE(read_png(dir.file("absent.png"), &reason));
  EXPECT_FALSE(reason.empty());

  reason.clear();
  EXPECT_FALSE(read_png(dir.write("text.png", "not a picture"), &reason));
  EXPECT_FALSE(reason.empty());

  // A true-colour picture with a colour outside the palette.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 2;
  image.height = 1;
  image.format = PNG_FORMAT_RGB;
  const uint8_t rgb[] = {0xFF, 0xFF, 0xFF, 0x12, 0x34, 0x56};
  std::string path = dir.file("odd.png");
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgb, 0, nullptr));
  EXPECT_FALSE(read_png(path, &reason));
  EXPECT_EQ(reason, "colour 123456 at pixel 1 is not in the palette");
}

}  // namespace
