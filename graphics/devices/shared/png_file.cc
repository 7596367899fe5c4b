#include "png_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <optional>
#include <png.h>
#include <utility>
#include <vector>
#include <zlib.h>

#include "file_replace.h"

namespace {

// Where libpng's encoding goes, and why it failed if it did.
struct Sink {
  std::vector<uint8_t> bytes;
  std::string error;
};

void append_bytes(png_structp png, png_bytep data, png_size_t size) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  try {
    sink->bytes.insert(sink->bytes.end(), data, data + size);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}

void no_flush(png_structp) {}

void keep_error(png_structp png, png_const_charp message) {
  static_cast<Sink*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

// Two pixels to a byte, the left one in the high four bits.
void pack_row(const uint8_t* __restrict pixels, size_t width, uint8_t* __restrict row) {
  for (size_t i = 0; i < width / 2; ++i)
    row[i] = static_cast<uint8_t>(pixels[2 * i] << 4 | (pixels[2 * i + 1] & 0x0F));
  if (width % 2)
    row[width / 2] = static_cast<uint8_t>(pixels[width - 1] << 4);
}

// Eight pixels to a byte, the leftmost in the high bit: 1 where the pixel is
// `one`. Eight at a time: a byte of x is 0 where its pixel is `one`, the
// sum sets the high bit of every byte that is not, and the multiplication
// brings byte k's high bit to bit 63 - k, with nothing carried into the
// top byte since the products' other bits are all distinct.
void pack_bits(const uint8_t* __restrict pixels, size_t width, uint8_t one,
               uint8_t* __restrict row) {
  static_assert(std::endian::native == std::endian::little, "pixel i + k must be byte k");
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  const uint64_t ones = 0x0101010101010101ull * one;
  size_t i = 0;
  for (; i + 8 <= width; i += 8) {
    uint64_t w;
    std::memcpy(&w, pixels + i, 8);
    const uint64_t x = w ^ ones;
    const uint64_t same = ~(((x & kLow7) + kLow7) | x) & kHigh;
    row[i / 8] = static_cast<uint8_t>(((same >> 7) * 0x8040201008040201ull) >> 56);
  }
  if (i < width) {
    uint8_t last = 0;
    for (size_t k = 0; i + k < width; ++k)
      last = static_cast<uint8_t>(last | (pixels[i + k] == one) << (7 - k));
    row[i / 8] = last;
  }
}

// The colours of a screen that has two of them at most, the lower first.
struct TwoColours {
  uint8_t low;
  uint8_t high;
};

std::optional<TwoColours> two_colours(const Screen& screen) {
  const uint8_t* p = screen.pixels.data();
  const size_t n = screen.pixels.size();
  if (n == 0)
    return TwoColours{0, 0};
  const uint8_t a = p[0];
  const uint8_t* other = std::find_if(p, p + n, [a](uint8_t v) { return v != a; });
  if (other == p + n)
    return TwoColours{a, a};
  const uint8_t b = *other;
  // A plain loop over every pixel, with no early exit, is vector code.
  uint8_t neither = 0;
  for (size_t i = 0; i < n; ++i)
    neither |= static_cast<uint8_t>((p[i] != a) & (p[i] != b));
  if (neither)
    return std::nullopt;
  return TwoColours{std::min(a, b), std::max(a, b)};
}

png_color colour_of(uint8_t number) {
  const uint32_t rgb = kPalette[number & 15];
  return png_color{static_cast<png_byte>(rgb >> 16), static_cast<png_byte>(rgb >> 8),
                   static_cast<png_byte>(rgb)};
}

// The picture's header, palette and rows, through libpng, which may longjmp
// out of any call here. Apart from write_png, so that nothing of this is a
// local that the longjmp could leave clobbered. `row` has room for a row of
// four bits a pixel.
void encode(png_structp png, png_infop info, const Screen& screen, std::vector<uint8_t>& row) {
  // A picture of two colours at most, as the viewer's always is, takes one
  // bit a pixel with just those colours, which leaves a quarter of the data
  // to deflate; any other, four bits with the whole palette.
  const std::optional<TwoColours> two = two_colours(screen);
  png_color palette[16];
  int colours = 16;
  uint8_t one = 0;  // the colour of the pixels of index 1
  if (two) {
    palette[0] = colour_of(two->low);
    palette[1] = colour_of(two->high);
    colours = two->low == two->high ? 1 : 2;
    one = colours == 2 ? two->high : uint8_t{16};  // with one colour, no pixel is 16
  } else {
    for (uint8_t i = 0; i < 16; ++i) palette[i] = colour_of(i);
  }
  png_set_IHDR(png, info, static_cast<png_uint_32>(screen.width),
               static_cast<png_uint_32>(screen.height), two ? 1 : 4, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, colours);
  // The picture is mostly long runs of one colour: rows are left unfiltered
  // and deflated by run length only, which is fast and still small.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_strategy(png, Z_RLE);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  const uint8_t* pixels = screen.pixels.data();
  const size_t width = static_cast<size_t>(screen.width);
  for (int y = 0; y < screen.height; ++y, pixels += width) {
    if (two)
      pack_bits(pixels, width, one, row.data());
    else
      pack_row(pixels, width, row.data());
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
}

}  // namespace

bool encode_png(const Screen& screen, std::vector<uint8_t>& bytes, std::string& reason) {
  Sink sink;
  std::vector<uint8_t> row;
  try {
    row.resize((static_cast<size_t>(screen.width) + 1) / 2);
    sink.bytes.reserve(64 << 10);
  } catch (const std::bad_alloc&) {
    reason = "out of memory";
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, keep_error,
                                            ignore_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    reason = "out of memory";
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    reason = sink.error.empty() ? "can not encode the picture" : sink.error;
    return false;
  }
  png_set_write_fn(png, &sink, append_bytes, no_flush);
  encode(png, info, screen, row);
  png_destroy_write_struct(&png, &info);
  bytes = std::move(sink.bytes);
  return true;
}

bool write_png(int fd, const Screen& screen, std::string& reason) {
  std::vector<uint8_t> bytes;
  return encode_png(screen, bytes, reason) && write_all(fd, bytes.data(), bytes.size(), reason);
}
