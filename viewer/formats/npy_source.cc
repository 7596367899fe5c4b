/*
 * Serves a .npy file as a raster of floats. Opening takes the file's bytes, parses the header and
 * keeps both in one object; reading finds the asked rows in the data and has them converted
 * straight into the caller's buffer. Rows stored in C order are converted in one run, while
 * Fortran order is gathered column by column. Only when the conversion reports a value that is not
 * finite is the buffer gone through again, to settle NaNs and refuse infinities.
 */
#include "npy_source.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "npy_convert.h"
#include "npy_header.h"

namespace {

constexpr const char* kFormat = "NumPy array: ";

class NpySource final : public RasterSource {
 public:
  NpySource(FileBytes bytes, NpyHeader header)
      : bytes_(std::move(bytes)), header_(std::move(header)) {}

  int rows() const override { return header_.rows; }
  int columns() const override { return header_.columns; }
  bool concurrent() const override { return true; }

  bool read_rows(int first, int count, float* out, std::string* err) override {
    // Compares with rows() - first because first + count could overflow an int; first is known not
    // to be negative by then.
    if (first < 0 || count < 0 || count > rows() - first) {
      *err = std::string(kFormat) + "rows " + std::to_string(first + 1) + " to " +
             std::to_string(first + count) + " lie outside its " + std::to_string(rows());
      return false;
    }
    const size_t columns = static_cast<size_t>(header_.columns);
    const size_t size = header_.type.size;
    const unsigned char* data = bytes_.data() + header_.data_offset;
    bool finite = true;
    if (!header_.fortran_order) {
      const size_t from = static_cast<size_t>(first) * columns * size;
      const size_t n = static_cast<size_t>(count) * columns;
      finite = convert_npy_elements(header_.type, data + from, n, out, 1);
      // The range is counted from the start of the file, so the header's length is added.
      bytes_.done_with(header_.data_offset + from, n * size);
    } else {
      // A column at a time, through a band of rows that keeps the rows it
      // writes in the cache.
      const size_t rows = static_cast<size_t>(header_.rows);
      constexpr int kBand = 64;
      // Asking for 70 rows gives a band of 64 and one of 6.
      for (int r0 = 0; r0 < count; r0 += kBand) {
        const size_t n = static_cast<size_t>(std::min(kBand, count - r0));
        const size_t row = static_cast<size_t>(first + r0);
        // Stored column after column, row 23 of column 2 in a 100-row array is element 2 * 100 +
        // 23 = 223. The stride of `columns` puts each converted value in its place in row order.
        // &= does not short-circuit, so later columns are still converted after a bad one.
        for (size_t c = 0; c < columns; ++c)
          finite &= convert_npy_elements(header_.type, data + (c * rows + row) * size, n,
                                         out + static_cast<size_t>(r0) * columns + c, columns);
      }
    }
    return finite || settle_non_finite(first, count, out, err);
  }

 private:
  // A NaN is a place without a value, quiet as the store wants it; an
  // infinity is refused, the first in reading order named.
  bool settle_non_finite(int first, int count, float* out, std::string* err) const {
    const size_t columns = static_cast<size_t>(header_.columns);
    const size_t n = static_cast<size_t>(count) * columns;
    // out is in row order whatever the file's order, so the first infinity met here is the first
    // in reading order.
    for (size_t i = 0; i < n; ++i) {
      if (std::isnan(out[i])) {
        out[i] = std::numeric_limits<float>::quiet_NaN();
      } else if (std::isinf(out[i])) {
        const size_t row = static_cast<size_t>(first) + i / columns;
        const size_t column = i % columns;
        *err = std::string(kFormat) + "the value at row " + std::to_string(row + 1) +
               ", column " + std::to_string(column + 1) + " is " + describe(row, column) +
               ", beyond the floats";
        return false;
      }
    }
    return true;
  }

  // The stored value at (row, column) that became an infinity.
  std::string describe(size_t row, size_t column) const {
    // The element's place in the file, which in Fortran order differs from its place in out.
    const size_t index = header_.fortran_order ? column * static_cast<size_t>(header_.rows) + row
                                               : row * static_cast<size_t>(header_.columns) + column;
    const unsigned char* p = bytes_.data() + header_.data_offset + index * header_.type.size;
    if (header_.type.size == 8) {
      unsigned char b[8];
      for (int i = 0; i < 8; ++i) b[i] = p[header_.type.swap ? 7 - i : i];  // this machine's order
      double d;
      std::memcpy(&d, b, sizeof d);
      // A double can be finite and still too large for a float: 1e300 is then shown as the number
      // it is. Otherwise only the sign is left to tell.
      if (std::isfinite(d)) {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", d);
        return text;
      }
    }
    return out_sign(p) ? "-infinity" : "infinity";
  }
  // The stored value's sign bit.
  bool out_sign(const unsigned char* p) const {
    // The sign is the top bit of the most significant byte, which stands last in a little-endian
    // value and first in a big-endian one.
    return (p[stored_little() ? header_.type.size - 1 : 0] & 0x80) != 0;
  }
  bool stored_little() const {
    return (std::endian::native == std::endian::little) != header_.type.swap;
  }

  FileBytes bytes_;
  NpyHeader header_;
};

}  // namespace

std::unique_ptr<RasterSource> npy_from_bytes(FileBytes bytes, std::string* err) {
  NpyHeader header;
  // The header is parsed before the bytes are moved into the source, and the reason gets its
  // prefix here.
  if (!parse_npy_header(bytes.view(), &header, err)) {
    *err = kFormat + *err;
    return nullptr;
  }
  return std::make_unique<NpySource>(std::move(bytes), std::move(header));
}

std::unique_ptr<RasterSource> open_npy(const std::string& path, int fd, const std::string& head,
                                       int band, std::string* err) {
  (void)path;
  FileBytes bytes;
  if (!take_one_band_file(kFormat, fd, head, band, &bytes, err))
    return nullptr;
  return npy_from_bytes(std::move(bytes), err);
}
