// Any bytes as a CSV matrix, and matrices written out from values chosen
// here: any separator, blanks, quotes, empty and nan cells, a row of names,
// CR LF or LF, blank lines before and after, a final line end or none.
//
// What must hold: a refusal says why, naming the format; an accepted matrix
// has its shape in range and gives floats, a NaN for no value, never an
// infinity; rows read in pieces, and on several threads, are the rows read at
// once, or fail with the same reason; and a matrix written here reads back
// as exactly the values it was written from.
#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "check.h"
#include "csv_source.h"
#include "raster_read.h"
#include "reads_agree.h"

namespace {

// Cells read beyond this are not read: a large grid adds no path of its own.
constexpr size_t kMostValues = 1 << 18;

struct Written {
  std::string text;
  int rows = 0, columns = 0;
  std::vector<float> values;  // NaN where a cell holds no value
};

Written write_matrix(FuzzedDataProvider& in) {
  Written w;
  static const char kSeparators[] = {',', ';', '\t'};
  const char separator = in.PickValueInArray(kSeparators);
  w.rows = in.ConsumeIntegralInRange(1, 12);
  w.columns = in.ConsumeIntegralInRange(1, 9);
  const char* line_end = in.ConsumeBool() ? "\r\n" : "\n";
  auto blanks = [&] {
    std::string b;
    for (int n = in.ConsumeIntegralInRange(0, 3) - 1; n > 0; --n)
      b += ' ';
    return b;
  };
  for (int n = in.ConsumeIntegralInRange(0, 2); n > 0; --n) w.text += blanks() + line_end;
  if (in.ConsumeBool()) {
    for (int c = 0; c < w.columns; ++c)
      w.text += (c ? std::string(1, separator) : "") + (in.ConsumeBool() ? "\"name, " : "\"n") +
                std::to_string(c) + "\"";
    w.text += line_end;
  }
  for (int r = 0; r < w.rows; ++r) {
    for (int c = 0; c < w.columns; ++c) {
      if (c) w.text += separator;
      std::string cell;
      float value = std::nanf("");
      switch (in.ConsumeIntegralInRange(0, 7)) {
        case 0:  // empty, which alone on its line would be a blank line
          if (w.columns == 1) cell = "NA";
          break;
        case 1: cell = in.ConsumeBool() ? "nan" : "NA"; break;
        case 2: {
          value = static_cast<float>(in.ConsumeIntegralInRange(-100000, 100000));
          cell = std::to_string(static_cast<int>(value));
          break;
        }
        default: {
          value = std::bit_cast<float>(in.ConsumeIntegral<uint32_t>());
          if (!std::isfinite(value)) value = 0.5f;
          char text[40];
          std::snprintf(text, sizeof text, in.ConsumeBool() ? "%.9g" : "%.9e",
                        static_cast<double>(value));
          cell = text;
          if (!std::signbit(value) && in.ConsumeBool()) cell = "+" + cell;  // -0 has its sign
        }
      }
      if (in.ConsumeBool()) cell = "\"" + blanks() + cell + blanks() + "\"";
      w.text += blanks() + cell + blanks();
      w.values.push_back(value);
    }
    // A final line end is optional; blank lines after the rows are ignored.
    if (r + 1 < w.rows || in.ConsumeBool()) w.text += line_end;
  }
  if (in.ConsumeBool()) w.text += std::string(1, '\n') + blanks() + "\n";
  return w;
}

bool same(float a, float b) {
  return std::isnan(a) ? std::isnan(b) : std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const bool built = in.ConsumeBool();
  Written w;
  if (built) w = write_matrix(in);
  else w.text = in.ConsumeRemainingBytesAsString();

  std::string err;
  auto source = csv_from_bytes(FileBytes(w.text), &err);
  if (!source) {
    FUZZ_CHECK(!built);
    FUZZ_CHECK(err.rfind("CSV: ", 0) == 0 && err.size() > 5);
    return 0;
  }
  const int rows = source->rows(), columns = source->columns();
  FUZZ_CHECK(rows >= 1 && rows <= 32767 && columns >= 1 && columns <= 32767);
  const size_t count = static_cast<size_t>(rows) * columns;
  if (count > kMostValues) return 0;

  std::vector<float> whole(count);
  const bool ok = source->read_rows(0, rows, whole.data(), &err);
  if (built) {
    if (!ok) std::fprintf(stderr, "%s\n%s\n", err.c_str(), w.text.c_str());
    FUZZ_CHECK(ok);
    FUZZ_CHECK(rows == w.rows && columns == w.columns);
    for (size_t i = 0; i < count; ++i) FUZZ_CHECK(same(whole[i], w.values[i]));
  }
  if (ok) {
    for (float v : whole) FUZZ_CHECK(!std::isinf(v));
  } else {
    FUZZ_CHECK(err.rfind("CSV: ", 0) == 0 && err.size() > 5);
  }

  check_reads_agree(*source, whole, ok, err, 4);
  return 0;
}
