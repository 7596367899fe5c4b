// Any bytes as a .npy file, and files built around a header that is mostly
// right: any version, a dtype of every kind and some that are not, either
// order, shapes of every rank, and the data that follow whatever they are.
//
// What must hold: a refusal says why, naming the format; an accepted array
// has a shape in range and its data in the file, and its values are those
// an element-by-element conversion gives, a NaN for a NaN; a value beyond
// the floats is refused naming the first such place in reading order; rows
// read in pieces, and on several threads, are the rows read at once.
#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "check.h"
#include "npy_header.h"
#include "npy_source.h"
#include "raster_read.h"
#include "reads_agree.h"

namespace {

std::string built_file(FuzzedDataProvider& in) {
  static const char* const kDescrs[] = {
      "|b1", "|i1", "|u1", "<i2", ">i2", "<u2", ">u2", "<i4", ">i4", "<u4", ">u4", "<i8",
      ">i8", "<u8", ">u8", "<f2", ">f2", "<f4", ">f4", "<f8", ">f8", "=f4", "|f8", "<c8",
      "|O", "<U3", "<f16", "<i3", "", "f4"};
  const int major = in.ConsumeIntegralInRange(0, 4);
  std::string dict = "{'descr': '" + std::string(in.PickValueInArray(kDescrs)) +
                     "', 'fortran_order': " + (in.ConsumeBool() ? "True" : "False") + ", 'shape': (";
  const int rank = in.ConsumeIntegralInRange(0, 4);
  for (int i = 0; i < rank; ++i)
    dict += std::to_string(in.ConsumeIntegralInRange(0, 12)) + (rank == 1 || i + 1 < rank ? ", " : "");
  dict += "), }";
  if (in.ConsumeBool()) dict += std::string(in.ConsumeIntegralInRange(0, 70), ' ');
  dict += '\n';
  std::string file = "\x93NUMPY";
  file += static_cast<char>(major);
  file += '\0';
  const size_t length = dict.size() + (in.ConsumeIntegralInRange(0, 7) == 0 ? 3 : 0);
  file += static_cast<char>(length & 0xff);
  file += static_cast<char>(length >> 8 & 0xff);
  if (major != 1) file += std::string(2, '\0');
  return file + dict + in.ConsumeRemainingBytesAsString();
}

// An element's value, taken apart from the reader's conversion: NaN for a
// NaN, an infinity for anything beyond the floats.
float reference(const NpyType& type, const unsigned char* p) {
  uint64_t bits = 0;  // the element's bits as a number, in the file's order
  const bool little = (std::endian::native == std::endian::little) != type.swap;
  for (int i = 0; i < type.size; ++i)
    bits |= static_cast<uint64_t>(p[little ? i : type.size - 1 - i]) << (8 * i);
  switch (type.kind) {
    case NpyType::kBool: return bits != 0 ? 1.0f : 0.0f;
    case NpyType::kUnsigned: return static_cast<float>(bits);
    case NpyType::kSigned: {
      const int shift = 64 - 8 * type.size;
      return static_cast<float>(static_cast<int64_t>(bits << shift) >> shift);
    }
    case NpyType::kFloat:
      if (type.size == 8) return static_cast<float>(std::bit_cast<double>(bits));
      if (type.size == 4) return std::bit_cast<float>(static_cast<uint32_t>(bits));
      {
        const int exponent = static_cast<int>(bits >> 10 & 0x1f);
        const int mantissa = static_cast<int>(bits & 0x3ff);
        const float sign = bits & 0x8000 ? -1.0f : 1.0f;
        if (exponent == 31) return mantissa ? std::nanf("") : sign * INFINITY;
        return sign * (exponent == 0 ? std::ldexp(static_cast<float>(mantissa), -24)
                                     : std::ldexp(static_cast<float>(1024 + mantissa), exponent - 25));
      }
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string file =
      in.ConsumeBool() ? built_file(in) : in.ConsumeRemainingBytesAsString();

  std::string err;
  auto source = npy_from_bytes(FileBytes(file), &err);
  if (!source) {
    FUZZ_CHECK(err.rfind("NumPy array: ", 0) == 0 && err.size() > 13);
    return 0;
  }
  NpyHeader header;
  std::string header_err;
  FUZZ_CHECK(parse_npy_header(file, &header, &header_err));
  const int rows = source->rows(), columns = source->columns();
  FUZZ_CHECK(rows >= 1 && rows <= 32767 && columns >= 1 && columns <= 32767);
  FUZZ_CHECK(rows == header.rows && columns == header.columns);
  const size_t count = static_cast<size_t>(rows) * columns;
  FUZZ_CHECK(header.data_offset + count * header.type.size <= file.size());

  // The expected values, and the first place beyond the floats.
  std::vector<float> expected(count);
  size_t first_beyond = count;
  for (size_t i = 0; i < count; ++i) {
    const size_t r = i / columns, c = i % columns;
    const size_t index = header.fortran_order ? c * rows + r : i;
    expected[i] = reference(header.type,
                            reinterpret_cast<const unsigned char*>(file.data()) +
                                header.data_offset + index * header.type.size);
    if (std::isinf(expected[i]) && first_beyond == count) first_beyond = i;
  }

  std::vector<float> whole(count);
  const bool ok = source->read_rows(0, rows, whole.data(), &err);
  if (first_beyond < count) {
    FUZZ_CHECK(!ok);
    const std::string place = "row " + std::to_string(first_beyond / columns + 1) + ", column " +
                              std::to_string(first_beyond % columns + 1) + " ";
    FUZZ_CHECK(err.find(place) != std::string::npos);
  } else {
    FUZZ_CHECK(ok);
    for (size_t i = 0; i < count; ++i) {
      if (std::isnan(expected[i]))
        FUZZ_CHECK(std::isnan(whole[i]) && (std::bit_cast<uint32_t>(whole[i]) & 0x00400000u));
      else
        FUZZ_CHECK(std::bit_cast<uint32_t>(whole[i]) == std::bit_cast<uint32_t>(expected[i]));
    }
  }

  check_reads_agree(*source, whole, ok, err, 3);
  return 0;
}
