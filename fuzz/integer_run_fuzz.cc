// Any bytes as a block of grid text, scanned by the block scan, whose runs
// of short integers are taken many bytes at a time, against the reads one by
// one of the same text (carriage returns dropped, then number after number
// by the exact scan): the same values bit for bit, the same range, and the
// same place to stop. The bytes are also scanned behind a lead of short
// integers, so that whatever they hold meets the runs at every place of
// their windows.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "viewer/read/block_scan.h"
#include "viewer/read/number_scan.h"

namespace {

std::string without_returns(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '\r')
      out.push_back(c);
  return out;
}

void check_as_one_by_one(const std::string& text) {
  const std::string clean = without_returns(text);
  std::vector<float> want;
  bool want_stopped = false;
  std::string_view rest(clean);
  for (;;) {
    rest.remove_prefix(skip_space(rest));
    if (rest.empty())
      break;
    float v = 0;
    const Scan scan = scan_real(rest, &v);
    if (scan.length == 0 || !std::isfinite(v)) {
      want_stopped = true;
      break;
    }
    want.push_back(v);
    rest.remove_prefix(scan.length);
  }

  std::vector<float> values;
  std::string scratch;
  const BlockScan scan = scan_block(text, true, values, scratch);
  FUZZ_CHECK(values.size() == want.size());
  // Bit for bit: -0 is not 0.
  FUZZ_CHECK(values.empty() ||
             std::memcmp(values.data(), want.data(), values.size() * sizeof(float)) == 0);
  FUZZ_CHECK(scan.stopped == want_stopped);
  if (want_stopped)
    FUZZ_CHECK(without_returns(scan.rest) == rest);
  if (!values.empty()) {
    float lo = values[0], hi = values[0];
    for (float v : values) {
      lo = v < lo ? v : lo;
      hi = v > hi ? v : hi;
    }
    FUZZ_CHECK(scan.min == lo && scan.max == hi);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  check_as_one_by_one(bytes);
  // Behind short integers, at a place of the input's choosing.
  const size_t lead = size > 0 ? data[0] % 64 : 0;
  std::string text;
  for (size_t i = 0; text.size() < 64 + lead; ++i)
    text += std::to_string(i % 100) + (i % 7 == 6 ? "\r\n" : " ");
  text += bytes;
  check_as_one_by_one(text);
  return 0;
}
