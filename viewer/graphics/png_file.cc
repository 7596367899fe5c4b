/*
 * Encodes a Screen as a PNG wholly in memory, then hands the finished bytes to a file descriptor,
 * and reads a PNG back into colour numbers. While encoding, libpng calls append_bytes to fill a
 * Sink and, on failure, keep_error, which stores the message there and jumps back into write_png.
 * The descriptor is touched only once encoding has succeeded, so an encoding failure writes
 * nothing to it. Reading maps each pixel's RGB value back through kPalette, the table that also
 * supplies the written palette.
 */
#include "png_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <png.h>
#include <zlib.h>
#include <unistd.h>
#include <new>
#include <vector>

namespace {

// write may take only part of the bytes, so the loop steps past what was taken until nothing is
// left. A zero return counts as a failure, as retrying it could loop for ever.
bool write_all(int fd, const uint8_t* bytes, size_t size, std::string& reason) {
  while (size > 0) {
    ssize_t n = write(fd, bytes, size);
    // Interrupted before anything was written: the same bytes are tried again.
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      reason = n < 0 ? std::strerror(errno) : "nothing written";
      return false;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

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

// libpng requires that its error handler does not return. The message is copied into the sink
// before the jump, because write_png looks for it there afterwards.
void keep_error(png_structp png, png_const_charp message) {
  static_cast<Sink*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

// Two pixels to a byte, the left one in the high four bits. Apart from
// write_png, whose locals setjmp keeps in memory, so that this loop is
// compiled as a loop over registers.
[[gnu::noinline]] void pack_row(const uint8_t* __restrict pixels, size_t width,
                               uint8_t* __restrict row) {
  // Pixels 3 and 10 become the byte 0x3A.
  for (size_t i = 0; i < width / 2; ++i)
    row[i] = static_cast<uint8_t>(pixels[2 * i] << 4 | (pixels[2 * i + 1] & 0x0F));
  // The last pixel of an odd width has no partner: the low four bits of its byte stay zero.
  if (width % 2)
    row[width / 2] = static_cast<uint8_t>(pixels[width - 1] << 4);
}

}  // namespace

bool write_png(int fd, const Screen& screen, std::string& reason) {
  // Each pixel is its colour number, four bits of it, in a palette image.
  // The picture is mostly long runs of one colour: rows are left unfiltered
  // and deflated by run length only, which is fast and still small.
  Sink sink;
  // Like the sink, declared and sized before setjmp, so that a jump out of libpng skips no
  // destructor of theirs.
  std::vector<uint8_t> row;
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    palette[i].red = static_cast<png_byte>(kPalette[i] >> 16);
    palette[i].green = static_cast<png_byte>(kPalette[i] >> 8);
    palette[i].blue = static_cast<png_byte>(kPalette[i]);
  }
  try {
    row.resize((static_cast<size_t>(screen.width) + 1) / 2);
    sink.bytes.reserve(64 << 10);
  } catch (const std::bad_alloc&) {
    reason = "out of memory";
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, keep_error,
                                            ignore_warning);
  // A null png leaves info null too, so the one test below covers both failures.
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    reason = "out of memory";
    return false;
  }
  // An error in the libpng calls below comes back here with a nonzero result.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    reason = sink.error.empty() ? "can not encode the picture" : sink.error;
    return false;
  }
  png_set_write_fn(png, &sink, append_bytes, no_flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(screen.width),
               static_cast<png_uint_32>(screen.height), 4, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 16);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_strategy(png, Z_RLE);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  const uint8_t* pixels = screen.pixels.data();
  const size_t width = static_cast<size_t>(screen.width);
  for (int y = 0; y < screen.height; ++y, pixels += width) {
    pack_row(pixels, width, row.data());
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return write_all(fd, sink.bytes.data(), sink.bytes.size(), reason);
}

std::optional<Screen> read_png(const std::string& path, std::string& reason) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    reason = image.message;
    return std::nullopt;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    reason = image.message;
    png_image_free(&image);
    return std::nullopt;
  }

  Screen screen;
  screen.width = static_cast<int>(image.width);
  screen.height = static_cast<int>(image.height);
  screen.pixels.resize(rgb.size() / 3);
  for (size_t i = 0; i < screen.pixels.size(); ++i) {
    uint32_t colour = static_cast<uint32_t>(rgb[3 * i]) << 16 |
                      static_cast<uint32_t>(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    int number = 0;
    // The lowest matching number wins, and 16 means no match: a single colour outside the palette
    // rejects the whole picture.
    while (number < 16 && kPalette[number] != colour)
      ++number;
    if (number == 16) {
      char text[96];
      std::snprintf(text, sizeof text, "colour %06X at pixel %zu is not in the palette",
                    static_cast<unsigned>(colour), i);
      reason = text;
      return std::nullopt;
    }
    screen.pixels[i] = static_cast<uint8_t>(number);
  }
  return screen;
}
