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

#include "base/cores.h"
#include "base/parts.h"
#include "batches_ahead.h"
#include "file_replace.h"
#include "png_file_stripes.h"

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

// Screens of this many pixels and more are looked at and packed on several
// threads, a part of the pixels or rows each: below it, a thread costs more
// than its part.
constexpr size_t kPixelsForThreads = size_t{1} << 21;
constexpr unsigned kMostThreads = 16;

// Pixels each part of the look for the screen's colours takes at least.
constexpr size_t kPixelsAPart = size_t{1} << 20;

unsigned threads_for(size_t pixels) {
  if (pixels < kPixelsForThreads)
    return 1;
  return std::clamp(usable_cores(), 1u, kMostThreads);
}

// Runs work(k, from, to) over the parts k of [0, count), `parts` of them, as
// the program's runner shares out any work.
template <class Work>
void in_parts(size_t count, unsigned parts, const Work& work) {
  run_in_parts(parts, [&](unsigned k) { work(k, count * k / parts, count * (k + 1) / parts); });
}

// The colours of a screen that has two of them at most, the lower first.
struct TwoColours {
  uint8_t low;
  uint8_t high;
};

// The colours met in a run of pixels: none, one, two, or more (`more`).
struct Met {
  uint8_t a = 0, b = 0;
  bool one = false;
  bool two = false;
  bool more = false;
};

Met colours_met(const uint8_t* p, size_t n) {
  Met met;
  if (n == 0)
    return met;
  const uint8_t a = p[0];
  met.a = a;
  met.one = true;
  const uint8_t* other = std::find_if(p, p + n, [a](uint8_t v) { return v != a; });
  if (other == p + n)
    return met;
  const uint8_t b = *other;
  met.b = b;
  met.two = true;
  // A plain loop over every pixel, with no early exit, is vector code.
  uint8_t neither = 0;
  for (size_t i = 0; i < n; ++i)
    neither |= static_cast<uint8_t>((p[i] != a) & (p[i] != b));
  met.more = neither != 0;
  return met;
}

std::optional<TwoColours> two_colours(const Screen& screen) {
  const uint8_t* p = screen.pixels.data();
  const size_t n = screen.pixels.size();
  if (n == 0)
    return TwoColours{0, 0};
  // A part a megapixel at least: the look is quick, a tenth of a
  // millisecond a megapixel, and every thread more to wake adds its waking
  // to the stage (the 1000 x 1000 grid's 5.3 megapixels, looked at in
  // 0.23 ms on five threads, took 0.36 on fifteen).
  const unsigned parts =
      static_cast<unsigned>(std::clamp<size_t>(n / kPixelsAPart, 1, threads_for(n)));
  std::vector<Met> met(parts);
  in_parts(n, parts,
           [&](unsigned k, size_t from, size_t to) { met[k] = colours_met(p + from, to - from); });
  // The colours of all the parts together.
  uint8_t seen[2] = {p[0], p[0]};
  int count = 1;
  const auto add = [&](uint8_t c) {
    if (c == seen[0] || (count == 2 && c == seen[1]))
      return true;
    if (count == 2)
      return false;
    seen[count++] = c;
    return true;
  };
  for (const Met& m : met) {
    if (m.more || (m.one && !add(m.a)) || (m.two && !add(m.b)))
      return std::nullopt;
  }
  return TwoColours{std::min(seen[0], seen[1]), std::max(seen[0], seen[1])};
}

// The bytes of a packed row, one bit a pixel for two colours, else four.
size_t packed_row_bytes(size_t width, bool two) { return two ? (width + 7) / 8 : (width + 1) / 2; }

// Rows packed at a time: as many as kBatchBytes hold, at least one.
constexpr size_t kBatchBytes = size_t{1} << 20;
size_t batch_rows(size_t width, size_t height, bool two) {
  return std::clamp<size_t>(kBatchBytes / std::max<size_t>(packed_row_bytes(width, two), 1), 1,
                            std::max<size_t>(height, 1));
}

png_color colour_of(uint8_t number) {
  const uint32_t rgb = kPalette[number & 15];
  return png_color{static_cast<png_byte>(rgb >> 16), static_cast<png_byte>(rgb >> 8),
                   static_cast<png_byte>(rgb)};
}

// The value of the pixels that take index 1 in a picture of two colours at
// most: with one colour, none (no pixel is 16).
uint8_t colour_of_one(const TwoColours& two) {
  return two.low == two.high ? uint8_t{16} : two.high;
}

// Row y of the screen packed at `row`, one bit a pixel if `two`, else four.
void pack_screen_row(const Screen& screen, const std::optional<TwoColours>& two, size_t y,
                     uint8_t* row) {
  const size_t width = static_cast<size_t>(screen.width);
  const uint8_t* line = screen.pixels.data() + y * width;
  if (two)
    pack_bits(line, width, colour_of_one(*two), row);
  else
    pack_row(line, width, row);
}

// The picture's header and palette, through libpng, which may longjmp out
// of any call here and in the writers below. Apart from encode_png, so that
// nothing of this is a local that the longjmp could leave clobbered. `two`
// is the screen's two colours if it has no more.
void write_header(png_structp png, png_infop info, const Screen& screen,
                  const std::optional<TwoColours>& two) {
  png_color palette[16];
  int colours = 16;
  if (two) {
    palette[0] = colour_of(two->low);
    palette[1] = colour_of(two->high);
    colours = two->low == two->high ? 1 : 2;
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
}

// Rows of a batch through libpng, and the end of the image data after the
// last. libpng may longjmp out of either, so each has a setjmp of its own,
// on the thread that calls it: false where it failed, its reason in the
// sink. After a failure nothing of libpng is called but its destruction.
bool deflate_rows(png_structp png, const uint8_t* packed, size_t row_bytes, size_t count) {
  if (setjmp(png_jmpbuf(png)))
    return false;
  for (size_t y = 0; y < count; ++y) png_write_row(png, packed + y * row_bytes);
  return true;
}

bool end_rows(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png)))
    return false;
  png_write_end(png, info);
  return true;
}

// A big screen's rows, deflated by libpng in order on this thread while
// another packs the rows after them, in batches of kAheadBatchBytes, up to
// kAheadBatches ahead: the deflate is the longest step that stays on one
// thread, and the packing, once a step of its own on every core, now goes
// on beside it. False where libpng failed.
constexpr size_t kAheadBatchBytes = size_t{32} << 10;
constexpr size_t kAheadBatches = 8;

bool write_rows_packed_ahead(png_structp png, png_infop info, const Screen& screen,
                             const std::optional<TwoColours>& two, std::vector<uint8_t>& ring) {
  const size_t width = static_cast<size_t>(screen.width);
  const size_t height = static_cast<size_t>(screen.height);
  const size_t row_bytes = packed_row_bytes(width, two.has_value());
  const size_t batch = std::max<size_t>(kAheadBatchBytes / row_bytes, 1);
  const size_t slot_bytes = batch * row_bytes;
  const size_t batches = (height + batch - 1) / batch;
  const auto rows_of = [&](size_t b) { return std::min(batch, height - b * batch); };
  return take_batches_made_ahead(
             batches, ring.data(), kAheadBatches, slot_bytes,
             [&](size_t b, uint8_t* slot) {
               for (size_t y = 0; y < rows_of(b); ++y)
                 pack_screen_row(screen, two, b * batch + y, slot + y * row_bytes);
             },
             [&](size_t b, const uint8_t* slot) {
               return deflate_rows(png, slot, row_bytes, rows_of(b));
             }) &&
         end_rows(png, info);
}

// The room write_rows needs for the packed rows.
size_t rows_room(size_t width, size_t height, bool two) {
  const size_t row_bytes = packed_row_bytes(width, two);
  if (threads_for(width * height) > 1)
    return std::max<size_t>(kAheadBatchBytes / row_bytes, 1) * row_bytes * kAheadBatches;
  return row_bytes * batch_rows(width, height, two);
}

// The rows, deflated by libpng in order: for a big screen packed ahead on
// another thread, else packed a batch at a time of at most kBatchBytes,
// here, so that the packed picture never takes much memory beside the
// screen. `rows` has rows_room(). False where libpng failed.
bool write_rows(png_structp png, png_infop info, const Screen& screen,
                const std::optional<TwoColours>& two, std::vector<uint8_t>& rows) {
  const size_t width = static_cast<size_t>(screen.width);
  const size_t height = static_cast<size_t>(screen.height);
  if (threads_for(width * height) > 1)
    return write_rows_packed_ahead(png, info, screen, two, rows);
  const size_t row_bytes = packed_row_bytes(width, two.has_value());
  const size_t batch = batch_rows(width, height, two.has_value());
  uint8_t* packed = rows.data();
  for (size_t first = 0; first < height; first += batch) {
    const size_t count = std::min(batch, height - first);
    for (size_t y = 0; y < count; ++y)
      pack_screen_row(screen, two, first + y, packed + y * row_bytes);
    if (!deflate_rows(png, packed, row_bytes, count))
      return false;
  }
  return end_rows(png, info);
}

// The image data already deflated, an IDAT chunk for each piece, and the
// end of the file.
void write_deflated(png_structp png, const Deflated& deflated) {
  static const png_byte kIdat[] = "IDAT";
  static const png_byte kIend[] = "IEND";
  for (const auto& [at, size] : deflated.pieces)
    png_write_chunk(png, kIdat, deflated.bytes.data() + at, size);
  png_write_chunk(png, kIend, nullptr, 0);
}

// A big picture's lines as the PNG's image data holds them, deflated in
// stripes on several threads: each line its filter byte (none) and its row
// packed.
bool deflate_screen(const Screen& screen, const std::optional<TwoColours>& two,
                    Deflated& deflated, std::string* err) {
  const size_t width = static_cast<size_t>(screen.width);
  const size_t line_bytes = 1 + packed_row_bytes(width, two.has_value());
  const auto fill = [&](size_t first, size_t count, uint8_t* out) {
    for (size_t y = 0; y < count; ++y) {
      uint8_t* line = out + y * line_bytes;
      line[0] = PNG_FILTER_VALUE_NONE;
      pack_screen_row(screen, two, first + y, line + 1);
    }
  };
  return deflate_in_stripes(static_cast<size_t>(screen.height), line_bytes,
                            threads_for(width * static_cast<size_t>(screen.height)), fill,
                            deflated, err);
}

}  // namespace

bool encode_png(const Screen& screen, std::vector<uint8_t>& bytes, std::string* err) {
  // A picture of two colours at most, as the viewer's always is, takes one
  // bit a pixel with just those colours, which leaves a quarter of the data
  // to deflate; any other, four bits with the whole palette.
  const std::optional<TwoColours> two = two_colours(screen);
  const size_t width = static_cast<size_t>(screen.width);
  const size_t height = static_cast<size_t>(screen.height);
  // A big picture is deflated in stripes on several threads, before libpng
  // writes anything; a smaller one row by row by libpng itself.
  const bool striped = width * height >= kStripedPixels;
  Deflated deflated;
  if (striped && !deflate_screen(screen, two, deflated, err))
    return false;
  Sink sink;
  std::vector<uint8_t> rows;
  try {
    if (!striped)
      rows.resize(rows_room(width, height, two.has_value()));
    size_t deflated_bytes = 0;
    for (const auto& piece : deflated.pieces) deflated_bytes += piece.second + 12;
    sink.bytes.reserve(std::max<size_t>(64 << 10, deflated_bytes + 1024));
  } catch (const std::bad_alloc&) {
    *err = "out of memory";
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, keep_error,
                                            ignore_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    *err = "out of memory";
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    *err = sink.error.empty() ? "can not encode the picture" : sink.error;
    return false;
  }
  png_set_write_fn(png, &sink, append_bytes, no_flush);
  write_header(png, info, screen, two);
  if (striped) {
    write_deflated(png, deflated);
  } else if (!write_rows(png, info, screen, two, rows)) {
    png_destroy_write_struct(&png, &info);
    *err = sink.error.empty() ? "can not encode the picture" : sink.error;
    return false;
  }
  png_destroy_write_struct(&png, &info);
  bytes = std::move(sink.bytes);
  return true;
}

bool write_png(int fd, const Screen& screen, std::string* err) {
  std::vector<uint8_t> bytes;
  return encode_png(screen, bytes, err) && write_all(fd, bytes.data(), bytes.size(), err);
}
