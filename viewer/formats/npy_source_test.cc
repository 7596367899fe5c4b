/*
 * Tests the .npy reader on files built in memory, so that every header and data byte is under the
 * test's control. Small helpers write the dict, wrap it in a header and encode values in a chosen
 * byte order; two more check the outcome, either the grid expected or a refusal whose reason names
 * the right things. The tests go from dtypes, layouts and header variants through NaNs and
 * infinities to refused dtypes, shapes and broken files. The last ones read through real
 * descriptors and check the conversion of halves on its own.
 */
#include "npy_source.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "grid_format.h"
#include "npy_convert.h"
#include "test_files.h"

namespace {

using namespace std::string_literals;

// A .npy file: the magic, the version, the header's length and the dict
// padded with blanks to a multiple of 64 bytes, then `data`.
std::string npy(const std::string& dict, const std::string& data, int major = 1) {
  // Six bytes of mark and two of version, then a length of two bytes in version 1 and four in the
  // later ones.
  const size_t prefix = major == 1 ? 10 : 12;
  // The dict goes in as given, well formed or not, which lets the tests of broken headers use this
  // helper too. The 1 in the loop's condition leaves room for the newline that ends the header.
  std::string header = dict;
  while ((prefix + header.size() + 1) % 64 != 0) header += ' ';
  header += '\n';
  // The s suffix makes a std::string, to which the version's two bytes are appended as characters;
  // the '\0' is the minor version, not a terminator.
  std::string file = "\x93NUMPY"s + static_cast<char>(major) + '\0';
  const size_t length = header.size();
  // The length's bytes, lowest first. The shift binds tighter than &, so each step picks one byte.
  for (size_t i = 0; i < prefix - 8; ++i) file += static_cast<char>(length >> (8 * i) & 0xff);
  return file + header + data;
}

// The shape is passed as text, so that a test can ask for "(6,)" or "(2, 'a')" as easily as for a
// proper grid.
std::string dict(const std::string& descr, const std::string& shape, bool fortran = false) {
  return "{'descr': '" + descr + "', 'fortran_order': " + (fortran ? "True" : "False") +
         ", 'shape': " + shape + ", }";
}

// The values' bytes as the dtype stores them, in either byte order.
template <class T>
std::string encode(const std::vector<T>& values, bool big) {
  std::string out;
  for (T v : values) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof v);
    // True when the order wanted is not this machine's: big on a little-endian machine, or little
    // on a big-endian one. Only then are the bytes reversed.
    if (big == (std::endian::native == std::endian::little))
      for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(b[i], b[sizeof(T) - 1 - i]);
    out.append(reinterpret_cast<const char*>(b), sizeof b);
  }
  return out;
}

using Read = ReadRaster;

// Takes the path through npy_from_bytes, with no descriptor involved.
Read read(const std::string& file) { return read_raster(npy_from_bytes, file); }

// The ASSERT leaves only this helper, not the test that called it, so the cases after a failed one
// still run. Floats are compared with ==, under which -0 equals 0; the test of all halves below
// compares bits instead.
void expect_values(const Read& r, int rows, int columns, const std::vector<float>& values) {
  ASSERT_TRUE(r.ok) << r.err;
  EXPECT_EQ(r.rows, rows);
  EXPECT_EQ(r.columns, columns);
  EXPECT_EQ(r.values, values);
}

// Checks the prefix that every refusal carries, then that each given part occurs somewhere in the
// reason. An empty list checks the prefix alone.
void expect_refused(const Read& r, std::initializer_list<const char*> named) {
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.err.rfind("NumPy array: ", 0), 0u) << r.err;
  for (const char* part : named) EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
}

// Each case holds six elements, so the same bytes serve both shapes tried below.
TEST(NpySource, EveryNumberDtypeInBothByteOrders) {
  struct Case {
    const char* descr;
    std::string data;
    std::vector<float> values;
  };
  // In the boolean case a stored 2 must read as 1, since any nonzero byte is true. Among the
  // integers, 16777217 lies halfway between 16777216 and 16777218 and goes to the first, while
  // 16777219 goes up to 16777220. INT32_MAX has no float of its own and becomes 2147483648.
  const Case cases[] = {
      {"|i1", encode<int8_t>({-128, -1, 0, 1, 2, 127}, false), {-128, -1, 0, 1, 2, 127}},
      {"|u1", encode<uint8_t>({0, 1, 2, 128, 254, 255}, false), {0, 1, 2, 128, 254, 255}},
      {"|b1", "\0\1\0\1\2\0"s, {0, 1, 0, 1, 1, 0}},
      {"<i2", encode<int16_t>({-32768, -1, 0, 1, 300, 32767}, false), {-32768, -1, 0, 1, 300, 32767}},
      {">i2", encode<int16_t>({-32768, -1, 0, 1, 300, 32767}, true), {-32768, -1, 0, 1, 300, 32767}},
      {"<u2", encode<uint16_t>({0, 1, 256, 65535, 7, 8}, false), {0, 1, 256, 65535, 7, 8}},
      {">u2", encode<uint16_t>({0, 1, 256, 65535, 7, 8}, true), {0, 1, 256, 65535, 7, 8}},
      // Integers beyond 2^24 come as the nearest float, ties to even.
      {"<i4", encode<int32_t>({INT32_MIN, -1, 16777217, 16777219, 0, INT32_MAX}, false),
       {-2147483648.0f, -1, 16777216, 16777220, 0, 2147483648.0f}},
      {">i4", encode<int32_t>({INT32_MIN, -1, 16777217, 16777219, 0, INT32_MAX}, true),
       {-2147483648.0f, -1, 16777216, 16777220, 0, 2147483648.0f}},
      {"<u4", encode<uint32_t>({0, 1, 4294967295u, 16777217, 5, 6}, false),
       {0, 1, 4294967296.0f, 16777216, 5, 6}},
      {">u4", encode<uint32_t>({0, 1, 4294967295u, 16777217, 5, 6}, true),
       {0, 1, 4294967296.0f, 16777216, 5, 6}},
      {"<i8", encode<int64_t>({INT64_MIN, -1, 0, 1, (int64_t{1} << 40) + 1, INT64_MAX}, false),
       {-9223372036854775808.0f, -1, 0, 1, 1099511627776.0f, 9223372036854775808.0f}},
      {">i8", encode<int64_t>({INT64_MIN, -1, 0, 1, (int64_t{1} << 40) + 1, INT64_MAX}, true),
       {-9223372036854775808.0f, -1, 0, 1, 1099511627776.0f, 9223372036854775808.0f}},
      {"<u8", encode<uint64_t>({0, 1, UINT64_MAX, 3, 4, 5}, false),
       {0, 1, 18446744073709551616.0f, 3, 4, 5}},
      {">u8", encode<uint64_t>({0, 1, UINT64_MAX, 3, 4, 5}, true),
       {0, 1, 18446744073709551616.0f, 3, 4, 5}},
      // Halves: 1, -2, the largest, the least subnormal, -0, 1/3 as stored.
      {"<f2", encode<uint16_t>({0x3c00, 0xc000, 0x7bff, 0x0001, 0x8000, 0x3555}, false),
       {1, -2, 65504, 0x1p-24f, -0.0f, 0x1.554p-2f}},
      {">f2", encode<uint16_t>({0x3c00, 0xc000, 0x7bff, 0x0001, 0x8000, 0x3555}, true),
       {1, -2, 65504, 0x1p-24f, -0.0f, 0x1.554p-2f}},
      {"<f4", encode<float>({1.5f, -0.0f, 3.4028235e38f, 1e-45f, -7, 0.1f}, false),
       {1.5f, -0.0f, 3.4028235e38f, 1e-45f, -7, 0.1f}},
      {">f4", encode<float>({1.5f, -0.0f, 3.4028235e38f, 1e-45f, -7, 0.1f}, true),
       {1.5f, -0.0f, 3.4028235e38f, 1e-45f, -7, 0.1f}},
      // Doubles to the nearest float: up to the largest float and a little
      // beyond, below which they still round to it.
      {"<f8", encode<double>({0.1, 1e-50, -1.0 / 3, 3.4028235e38, 3.4028235677973362e38, 2}, false),
       {0.1f, 0.0f, -1.0f / 3, 3.4028235e38f, 3.4028235e38f, 2}},
      {">f8", encode<double>({0.1, 1e-50, -1.0 / 3, 3.4028235e38, 3.4028235677973362e38, 2}, true),
       {0.1f, 0.0f, -1.0f / 3, 3.4028235e38f, 3.4028235e38f, 2}},
      // As numpy writes the byte order of one-byte types, and this machine's.
      {"=i2", encode<int16_t>({1, 2, 3, 4, 5, 6}, std::endian::native == std::endian::big),
       {1, 2, 3, 4, 5, 6}},
      {"|u1", "\1\2\3\4\5\6"s, {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.descr);
    // Two rows of three first, then a grid one column wide, which gives the rows another length
    // over the same data.
    expect_values(read(npy(dict(c.descr, "(2, 3)"), c.data)), 2, 3, c.values);
    // The same values one to a row.
    expect_values(read(npy(dict(c.descr, "(6, 1)"), c.data)), 6, 1, c.values);
  }
}

TEST(NpySource, FortranOrderGivesTheSameRows) {
  // 3 x 4, column after column.
  std::vector<int16_t> by_columns;
  // The value 10 * r + c tells its own row and column. Stored by columns, the data begin 0, 10,
  // 20, 1, 11, 21.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 3; ++r) by_columns.push_back(static_cast<int16_t>(10 * r + c));
  // What both byte orders must give back: the same grid read along its rows.
  const std::vector<float> rows = {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23};
  expect_values(read(npy(dict("<i2", "(3, 4)", true), encode(by_columns, false))), 3, 4, rows);
  expect_values(read(npy(dict(">i2", "(3, 4)", true), encode(by_columns, true))), 3, 4, rows);
}

TEST(NpySource, RowsFromTheMiddleInEitherOrder) {
  // 100 x 7 floats, so that the Fortran order's bands of rows are crossed.
  const int rows = 100, columns = 7;
  // c_order grows in the order of the loops; f_order is filled out of order and so has its full
  // size from the start.
  std::vector<float> c_order, f_order(rows * columns);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      c_order.push_back(static_cast<float>(r * 1000 + c));
      // The column counts first in Fortran order: row 23 of column 2 goes to 2 * 100 + 23 = 223.
      f_order[static_cast<size_t>(c * rows + r)] = static_cast<float>(r * 1000 + c);
    }
  for (bool fortran : {false, true}) {
    SCOPED_TRACE(fortran);
    std::string err;
    // Opened directly and not through read(), because this test asks for part of the rows.
    auto source = npy_from_bytes(
        FileBytes(npy(dict("<f4", "(100, 7)", fortran), encode(fortran ? f_order : c_order, false))),
        &err);
    ASSERT_TRUE(source) << err;
    EXPECT_TRUE(source->concurrent());
    // Seventy rows are more than the reader's band of 64, so the Fortran case needs a second band,
    // of 6 rows.
    std::vector<float> out(70 * columns);
    ASSERT_TRUE(source->read_rows(23, 70, out.data(), &err)) << err;
    // Rows 23 to 92, which are the elements from 161 up to, but not including, 651.
    EXPECT_EQ(out, std::vector<float>(c_order.begin() + 23 * columns, c_order.begin() + 93 * columns));
    // Starting at row 90 only 10 rows are left, so 11 must be refused.
    EXPECT_FALSE(source->read_rows(90, 11, out.data(), &err));
  }
}

TEST(NpySource, HeaderVersionsAndLayouts) {
  const std::string data = encode<float>({1, 2, 3, 4, 5, 6}, false);
  const std::vector<float> values = {1, 2, 3, 4, 5, 6};
  // Version 1 has the two-byte length, 2 and 3 the four-byte one; the values must not depend on
  // it.
  for (int major : {1, 2, 3}) {
    SCOPED_TRACE(major);
    expect_values(read(npy(dict("<f4", "(2, 3)"), data, major)), 2, 3, values);
  }
  // Keys in any order, double quotes, no trailing comma, Python 2's longs.
  for (const char* d : {"{'shape': (2, 3), 'fortran_order': False, 'descr': '<f4'}",
                        "{\"descr\": \"<f4\", \"fortran_order\": False, \"shape\": (2,3)}",
                        "{'descr':'<f4','fortran_order':False,'shape':(2L, 3L),}",
                        "{'descr': '<f4', 'fortran_order': False, 'shape': (2, 3), 'x': [1, (2)]}"}) {
    // The last of these adds a key the reader has no use for, whose nested brackets must be passed
    // over without upsetting the rest of the dict.
    SCOPED_TRACE(d);
    expect_values(read(npy(d, data)), 2, 3, values);
  }
  // One plane of an image: first or last dimension 1.
  expect_values(read(npy(dict("<f4", "(1, 2, 3)"), data)), 2, 3, values);
  // Here the last dimension goes, where above it was the first; the elements stay in the same
  // order in the file.
  expect_values(read(npy(dict("<f4", "(2, 3, 1)"), data)), 2, 3, values);
  // In Fortran order the two rows 1 2 3 and 4 5 6 are stored as 1 4 2 5 3 6, and dropping the last
  // dimension does not change that.
  expect_values(read(npy(dict("<f4", "(2, 3, 1)", true), encode<float>({1, 4, 2, 5, 3, 6}, false))),
                2, 3, values);
  // Bytes after the data are left alone.
  expect_values(read(npy(dict("<f4", "(2, 3)"), data + "tail")), 2, 3, values);
}

TEST(NpySource, NanIsNoValueAndQuiet) {
  // The bit 0x00400000 tells a quiet NaN from a signalling one. The first pattern lacks it; the
  // second has it, and the sign bit as well.
  const uint32_t signalling = 0x7f800001u, quiet_negative = 0xffc00000u;
  std::vector<float> data = {1, std::bit_cast<float>(signalling), 3,
                             std::bit_cast<float>(quiet_negative)};
  // Once in each byte order, as the first character of the dtype says.
  for (const char* descr : {"<f4", ">f4"}) {
    Read r = read(npy(dict(descr, "(2, 2)"), encode(data, descr[0] == '>')));
    ASSERT_TRUE(r.ok) << r.err;
    EXPECT_EQ(r.values[0], 1);
    EXPECT_EQ(r.values[2], 3);
    // Places 1 and 3 held the NaNs; the numbers between them must come through unharmed.
    for (int i : {1, 3}) {
      EXPECT_TRUE(std::isnan(r.values[i]));
      // Whatever NaN was stored, the one handed out must have the quiet bit set.
      EXPECT_NE(std::bit_cast<uint32_t>(r.values[i]) & 0x00400000u, 0u) << "not quiet";
    }
  }
  // The same for NaNs that come from a conversion, first from a double and then from a half:
  // 0x7e00 has all its exponent bits set and a mantissa that is not zero, while 0x3c00 is 1.
  Read r = read(npy(dict("<f8", "(1, 2)"), encode<double>({std::nan(""), 2}, false)));
  ASSERT_TRUE(r.ok) << r.err;
  EXPECT_TRUE(std::isnan(r.values[0]));
  r = read(npy(dict("<f2", "(1, 2)"), encode<uint16_t>({0x7e00, 0x3c00}, false)));
  ASSERT_TRUE(r.ok) << r.err;
  EXPECT_TRUE(std::isnan(r.values[0]));
  EXPECT_EQ(r.values[1], 1);
}

TEST(NpySource, ValuesBeyondTheFloatsAreRefusedWhereTheyStand) {
  const float inf = std::numeric_limits<float>::infinity();
  // In a 3 x 4 grid, the first in reading order at row 2, column 3, though
  // a later one comes first in the file's order when that is Fortran's.
  auto place = [](bool fortran, int r, int c) { return fortran ? c * 3 + r : r * 4 + c; };
  for (bool fortran : {false, true}) {
    SCOPED_TRACE(fortran);
    std::vector<float> f4(12, 1.0f);
    // In Fortran order this one is element 2 * 3 + 1 = 7 and the next element 2, so a search in
    // the file's order would name the wrong place. In C order they are elements 6 and 8.
    f4[place(fortran, 1, 2)] = -inf;
    f4[place(fortran, 2, 0)] = inf;
    expect_refused(read(npy(dict("<f4", "(3, 4)", fortran), encode(f4, false))),
                   {"row 2, column 3", "-infinity"});
    std::vector<double> f8(12, 1.0);
    // Finite as a double but not as a float, so the reason must show the stored number and not
    // call it an infinity.
    f8[place(fortran, 1, 2)] = 1e300;
    f8[place(fortran, 2, 0)] = inf;
    // Read big-endian, so the bytes have to be put in order before the number can be printed. At
    // 17 digits it comes out as 1.0000000000000001e+300, in whose end the part looked for is
    // found.
    expect_refused(read(npy(dict(">f8", "(3, 4)", fortran), encode(f8, true))),
                   {"row 2, column 3", "1e+300", "beyond the floats"});
    // Just past halfway to the next power of two above the largest float.
    f8[place(fortran, 1, 2)] = 3.4028235677973366e38;
    // Asks only for the place: what counts is that a double this close to the largest float is
    // refused, while its neighbour 3.4028235677973362e38 was accepted in the dtype test.
    expect_refused(read(npy(dict("<f8", "(3, 4)", fortran), encode(f8, false))),
                   {"row 2, column 3"});
  }
  // 0x7c00 is the half with all exponent bits set and no mantissa, an infinity.
  expect_refused(read(npy(dict("<f2", "(1, 3)"), encode<uint16_t>({0, 0, 0x7c00}, false))),
                 {"row 1, column 3", "infinity"});
}

TEST(NpySource, DtypesThatAreNotNumbersAreRefusedByName) {
  struct Case {
    const char* dict;
    std::vector<const char*> named;
  };
  // The dicts are written out whole, because the structured dtype is a list and not the quoted
  // string that dict() would make of it. Each case names the dtype as the reason must quote it
  // and, where it is of a known kind, a word for what it holds. The many-digit size must be
  // refused without being taken for a long double's.
  const Case cases[] = {
      {"{'descr': '<c8', 'fortran_order': False, 'shape': (2, 2)}", {"'<c8'", "complex"}},
      {"{'descr': '<c16', 'fortran_order': False, 'shape': (2, 2)}", {"'<c16'", "complex"}},
      {"{'descr': '|O', 'fortran_order': False, 'shape': (2, 2)}", {"'|O'", "objects"}},
      {"{'descr': '<U4', 'fortran_order': False, 'shape': (2, 2)}", {"'<U4'", "strings"}},
      {"{'descr': '|S3', 'fortran_order': False, 'shape': (2, 2)}", {"'|S3'", "strings"}},
      {"{'descr': '<M8[ns]', 'fortran_order': False, 'shape': (2, 2)}", {"'<M8[ns]'", "dates"}},
      {"{'descr': '<m8[s]', 'fortran_order': False, 'shape': (2, 2)}", {"'<m8[s]'", "time"}},
      {"{'descr': '|V8', 'fortran_order': False, 'shape': (2, 2)}", {"'|V8'"}},
      {"{'descr': '<f16', 'fortran_order': False, 'shape': (2, 2)}", {"'<f16'", "long double"}},
      {"{'descr': '<i3', 'fortran_order': False, 'shape': (2, 2)}", {"'<i3'"}},
      {"{'descr': '<q8', 'fortran_order': False, 'shape': (2, 2)}", {"'<q8'"}},
      // A size of many digits is no size, and no sum to overflow.
      {"{'descr': '<f18446744073709551615', 'fortran_order': False, 'shape': (2, 2)}",
       {"'<f18446744073709551615'"}},
      {"{'descr': [('x', '<f4'), ('y', '<f4')], 'fortran_order': False, 'shape': (2, 2)}",
       {"[('x', '<f4'), ('y', '<f4')]", "structured"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dict);
    // Sixty-four zero bytes are enough for 2 x 2 elements of 16 bytes, so a lack of data can not
    // be the cause of a refusal.
    Read r = read(npy(c.dict, std::string(64, '\0')));
    EXPECT_FALSE(r.ok);
    for (const char* part : c.named) EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
  }
}

TEST(NpySource, ShapesThatAreNotGridsAreRefused) {
  struct Case {
    const char* shape;
    std::vector<const char*> named;
  };
  // A dimension of 1 in the middle, as in (3, 1, 2), does not make an array one plane, and of four
  // dimensions none is dropped. (1, 0, 3) loses its first and is then refused as an empty 0 x 3
  // grid. The number of 23 digits does not fit in 64 bits and must still be seen as too many rows,
  // not wrap to a small count.
  const Case cases[] = {
      {"(6,)", {"(6,)", "1-D"}},
      {"()", {"()", "0-D"}},
      {"(2, 3, 2)", {"(2, 3, 2)", "3-D"}},
      {"(3, 1, 2)", {"(3, 1, 2)", "3-D"}},
      {"(1, 1, 2, 3)", {"(1, 1, 2, 3)", "4-D"}},
      {"(0, 3)", {"(0, 3)", "no values"}},
      {"(3, 0)", {"(3, 0)", "no values"}},
      {"(1, 0, 3)", {"(1, 0, 3)", "no values"}},
      {"(32768, 1)", {"32768 rows", "32767"}},
      {"(1, 40000)", {"40000 columns", "32767"}},
      {"(99999999999999999999999, 1)", {"rows", "32767"}},
      {"(2, 'a')", {"(2, 'a')", "whole numbers"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    // The larger grids would need far more than these 64 bytes, but a side's length is checked
    // before the data's, so the reason is still about the shape.
    Read r = read(npy(dict("|u1", c.shape), std::string(64, '\0')));
    expect_refused(r, {});
    for (const char* part : c.named) EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
  }
  // The largest is taken.
  Read r = read(npy(dict("|u1", "(32767, 1)"), std::string(32767, '\3')));
  // Pins the limit from below: 32767 rows pass where 32768 were refused above.
  ASSERT_TRUE(r.ok) << r.err;
  EXPECT_EQ(r.rows, 32767);
}

TEST(NpySource, BrokenFilesAreRefusedWithWhatIsWrong) {
  // The dict is 59 characters long. With 10 bytes in front and a newline it is padded to 128
  // bytes, which makes the header's length 118; the data are 24 bytes.
  const std::string good = npy(dict("<f4", "(2, 3)"), encode<float>({1, 2, 3, 4, 5, 6}, false));
  struct Case {
    std::string file;
    std::vector<const char*> named;
  };
  // Cases are cut from the good file or built with one thing wrong. Without its last byte the file
  // has 23 bytes of data where 24 are needed. Cut to 40 bytes, it has 30 after the first 10,
  // against the 118 it announces. In the last case the missing quote makes the key run on to the
  // next one, so no ':' follows it.
  const Case cases[] = {
      {good.substr(0, good.size() - 1), {"cut short", "23 bytes", "(2, 3)", "'<f4'", "needs 24"}},
      {npy(dict("<f8", "(2, 3)"), ""), {"cut short", "0 bytes", "needs 48"}},
      {"\x93NUMPX\x01\0"s + good.substr(8), {"\\x93NUMPY"}},
      {"", {"\\x93NUMPY"}},
      {"\x93NUMPY\x01"s, {"ends within its header"}},
      {"\x93NUMPY\x04\0"s + good.substr(8), {"version 4.0"}},
      {"\x93NUMPY\x01\x01"s + good.substr(8), {"version 1.1"}},
      {good.substr(0, 40), {"header says it is 118 bytes", "30"}},
      {npy("{'descr': '<f4', 'fortran_order': False}", ""), {"no 'shape'"}},
      {npy("{'descr': '<f4', 'shape': (1, 1)}", ""), {"no 'fortran_order'"}},
      {npy("{'fortran_order': False, 'shape': (1, 1)}", ""), {"no 'descr'"}},
      {npy("{'descr': '<f4', 'fortran_order': 0, 'shape': (1, 1)}", ""), {"'fortran_order' is 0"}},
      {npy("{'descr': '<f4', 'fortran_order': False, 'shape': (1, 1)", ""), {"no ',' or '}'"}},
      {npy("['descr']", ""), {"'{'"}},
      {npy("{'descr: '<f4'}", ""), {"dict literal"}},
  };
  for (const Case& c : cases) {
    // The files hold bytes that do not print, so they are shown escaped, and only their first 80.
    SCOPED_TRACE(testing::PrintToString(c.file.substr(0, 80)));
    // The prefix is checked here and the parts below, on a second read of the same file.
    expect_refused(read(c.file), {});
    Read r = read(c.file);
    for (const char* part : c.named) EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
  }
}

TEST(NpySource, OpensAMappedFileAndAPipeAlike) {
  std::vector<double> values;
  // Multiples of one half up to 6049.5, all exact in a float, so the comparison needs no
  // tolerance.
  for (int i = 0; i < 300 * 41; ++i) values.push_back(i * 0.5 - 100);
  const std::string file = npy(dict("<f8", "(300, 41)"), encode(values, false), 2);
  const std::vector<float> expected(values.begin(), values.end());

  TempFile temp(file, ".npy");
  int fd = temp.open();
  ASSERT_GE(fd, 0);
  std::string err;
  // Band 1 here and band 0 for the pipe below: both mean the array's one band.
  auto mapped = open_npy(temp.path(), fd, "", 1, &err);
  ::close(fd);  // the mapping outlives the descriptor
  ASSERT_TRUE(mapped) << err;
  std::vector<float> out(expected.size());
  ASSERT_TRUE(mapped->read_rows(0, 300, out.data(), &err)) << err;
  EXPECT_EQ(out, expected);

  // A pipe can not be rewound. What was drawn from it to detect the format is kept in `taken` and
  // passed on to open_npy, which would otherwise start in the middle of the file.
  PipeFeed feed(file);
  std::string head, taken;
  ASSERT_TRUE(read_format_head(feed.fd(), &head, &taken, &err)) << err;
  EXPECT_EQ(detect_grid_format(head, "-"), GridFormat::kNpy);
  auto piped = open_npy("-", feed.fd(), taken, 0, &err);
  ASSERT_TRUE(piped) << err;
  // Cleared, so that the values of the first read can not make the second one pass.
  std::fill(out.begin(), out.end(), 0.0f);
  ASSERT_TRUE(piped->read_rows(0, 300, out.data(), &err)) << err;
  EXPECT_EQ(out, expected);

  // The first descriptor is closed, so a new one is opened for the band that must be refused.
  fd = temp.open();
  EXPECT_FALSE(open_npy(temp.path(), fd, "", 2, &err));
  EXPECT_NE(err.find("band 2"), std::string::npos) << err;
  ::close(fd);
}

TEST(NpyConvert, HalvesEverywhere) {
  // Every half that is a number, against its value computed apart.
  for (uint32_t bits = 0; bits < 0x10000; ++bits) {
    const int exponent = (bits >> 10) & 0x1f;
    const int mantissa = bits & 0x3ff;
    // Infinities and NaNs are left to the two checks after the loop; the other 63488 patterns are
    // compared.
    if (exponent == 31) continue;
    // The formula in doubles, without moving bits: a normal half is (1024 + mantissa) *
    // 2^(exponent - 25), so 0x3c00 gives 1024 * 2^-10 = 1. A subnormal one has no implicit 1024.
    const double magnitude = exponent == 0 ? std::ldexp(mantissa, -24)
                                           : std::ldexp(1024 + mantissa, exponent - 25);
    const float expected = static_cast<float>((bits & 0x8000) ? -magnitude : magnitude);
    const float got = half_to_float(static_cast<unsigned short>(bits));
    // Compares bits because 0 and -0 are equal as floats, and the sign of a zero must survive.
    ASSERT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(expected)) << bits;
  }
  EXPECT_TRUE(std::isinf(half_to_float(0x7c00)));
  // The least mantissa that makes a NaN: lost in the conversion, it would leave an infinity.
  EXPECT_TRUE(std::isnan(half_to_float(0x7c01)));
}

}  // namespace
