// The floor under zelto's small run to PNG: a process that does nothing but
// write, with libpng alone and the settings zelto's encoder uses, the rows of
// a picture that zelto wrote.
//
//   png_floor unpack PICTURE.png ROWS   the picture's header, palette and
//                                       packed rows, as libpng reads them
//   png_floor write ROWS OUT.png        ROWS written as a PNG, as zelto does
//
// Only `write` is for timing; its PNG is byte for byte the one it came from:
// a picture big enough to be deflated in stripes on several threads has its
// rows deflated so, by zelto's own code for it, on as many threads as zelto
// takes, and written in the chunks zelto writes them in.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <png.h>
#include <string>
#include <vector>
#include <zlib.h>

#include "base/cores.h"
#include "graphics/devices/shared/png_file_stripes.h"

namespace {

// What ROWS holds, in this order, then height rows of row_bytes each.
struct Header {
  uint32_t width, height;
  int32_t bit_depth, colours;
  png_color palette[256];
  uint64_t row_bytes;
};

int fail(const char* what, const char* name) {
  std::fprintf(stderr, "png_floor: %s %s\n", what, name);
  return 1;
}

int unpack_rows(const char* in, const char* out) {
  FILE* f = std::fopen(in, "rb");
  if (!f)
    return fail("can not open", in);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Header h{};
  std::vector<uint8_t> rows;
  if (setjmp(png_jmpbuf(png))) {
    std::fclose(f);
    return fail("can not read", in);
  }
  png_init_io(png, f);
  png_read_info(png, info);
  int colour_type = 0;
  png_get_IHDR(png, info, &h.width, &h.height, &h.bit_depth, &colour_type, nullptr, nullptr,
               nullptr);
  png_colorp palette = nullptr;
  if (colour_type != PNG_COLOR_TYPE_PALETTE ||
      !png_get_PLTE(png, info, &palette, &h.colours)) {
    std::fclose(f);
    return fail("is not an indexed PNG:", in);
  }
  std::memcpy(h.palette, palette, sizeof(png_color) * static_cast<size_t>(h.colours));
  h.row_bytes = png_get_rowbytes(png, info);
  rows.resize(h.row_bytes * h.height);
  for (uint32_t y = 0; y < h.height; ++y) png_read_row(png, rows.data() + y * h.row_bytes, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  FILE* o = std::fopen(out, "wb");
  if (!o || std::fwrite(&h, sizeof h, 1, o) != 1 ||
      std::fwrite(rows.data(), 1, rows.size(), o) != rows.size() || std::fclose(o) != 0)
    return fail("can not write", out);
  return 0;
}

int write_rows(const char* in, const char* out) {
  FILE* f = std::fopen(in, "rb");
  Header h;
  if (!f || std::fread(&h, sizeof h, 1, f) != 1)
    return fail("can not read", in);
  std::vector<uint8_t> rows(h.row_bytes * h.height);
  if (std::fread(rows.data(), 1, rows.size(), f) != rows.size())
    return fail("is short:", in);
  std::fclose(f);
  // A big picture's lines, each its filter byte (none) and its row,
  // deflated in stripes before libpng writes anything.
  Deflated deflated;
  if (static_cast<size_t>(h.width) * h.height >= kStripedPixels) {
    const size_t row_bytes = h.row_bytes, line_bytes = 1 + row_bytes;
    const FillLines fill = [&](size_t first, size_t count, uint8_t* lines) {
      for (size_t y = 0; y < count; ++y) {
        lines[y * line_bytes] = PNG_FILTER_VALUE_NONE;
        std::memcpy(lines + y * line_bytes + 1, rows.data() + (first + y) * row_bytes, row_bytes);
      }
    };
    std::string reason;
    if (!deflate_in_stripes(h.height, line_bytes, std::clamp(usable_cores(), 1u, 16u), fill,
                            deflated, &reason))
      return fail(reason.c_str(), in);
  }
  FILE* o = std::fopen(out, "wb");
  if (!o)
    return fail("can not open", out);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    std::fclose(o);
    return fail("can not write", out);
  }
  png_init_io(png, o);
  png_set_IHDR(png, info, h.width, h.height, h.bit_depth, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, h.palette, h.colours);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_strategy(png, Z_RLE);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  if (deflated.pieces.empty()) {
    for (uint32_t y = 0; y < h.height; ++y) png_write_row(png, rows.data() + y * h.row_bytes);
    png_write_end(png, info);
  } else {
    static const png_byte kIdat[] = "IDAT";
    static const png_byte kIend[] = "IEND";
    for (const auto& [at, size] : deflated.pieces)
      png_write_chunk(png, kIdat, deflated.bytes.data() + at, size);
    png_write_chunk(png, kIend, nullptr, 0);
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(o) == 0 ? 0 : fail("can not write", out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "unpack") == 0)
    return unpack_rows(argv[2], argv[3]);
  if (argc == 4 && std::strcmp(argv[1], "write") == 0)
    return write_rows(argv[2], argv[3]);
  std::fprintf(stderr, "usage: png_floor unpack PICTURE.png ROWS | png_floor write ROWS OUT.png\n");
  return 2;
}
