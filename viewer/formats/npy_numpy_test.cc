// The reader against numpy itself: numpy writes arrays of several dtypes and
// both orders, and beside each its own conversion of the array to float32,
// which the reader's values must equal bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "npy_source.h"

namespace {

// Writes each array four times, in both byte orders and both layouts, though one-byte types have
// no order to change. The expected floats come from the array before it is reordered, and tofile
// writes them row by row whatever the layout, so one reading order serves all four. The NaNs put
// into f4 and f8 send those reads through the reader's slower path for values that are not finite.
const char* kScript = R"(
import sys, numpy as np
out = sys.argv[1]
rng = np.random.default_rng(7)
shape = (37, 53)
arrays = {
  'f4': (rng.standard_normal(shape) * 1e3).astype('<f4'),
  'f8': (rng.standard_normal(shape) * 1e30),
  'f2': rng.standard_normal(shape).astype('<f2'),
  'i2': rng.integers(-32768, 32767, shape, dtype='<i2'),
  'u1': rng.integers(0, 255, shape, dtype='u1'),
  'i8': rng.integers(-2**62, 2**62, shape, dtype='<i8'),
  'u4': rng.integers(0, 2**32 - 1, shape, dtype='<u4'),
  'b1': rng.integers(0, 2, shape).astype(bool),
}
arrays['f4'][3, 5] = np.nan
arrays['f8'][0, 0] = np.nan
for name, a in arrays.items():
  for order in ('<', '>'):
    for fortran in (False, True):
      b = a.astype(a.dtype.newbyteorder(order)) if a.dtype.itemsize > 1 else a
      b = np.asfortranarray(b) if fortran else np.ascontiguousarray(b)
      stem = '%s/%s%s%s' % (out, name, 'big' if order == '>' else 'little', 'F' if fortran else 'C')
      np.save(stem + '.npy', b)
      a.astype('<f4').tofile(stem + '.f32')
)";

// The whole of a file, or an empty string when it can not be opened; the size check in the test
// then fails on it.
std::string slurp(const std::string& path) {
  std::string bytes;
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return bytes;
  char buffer[65536];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  return bytes;
}

// Writes the script into a fresh directory, runs it with the first Python that succeeds, and
// compares each array it wrote with its expected floats.
TEST(NpyAgainstNumpy, EqualsNumpysOwnConversion) {
  char dir[] = "/tmp/zelto-numpy-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string script = std::string(dir) + "/write.py";
  {
    const int fd = ::open(script.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, kScript, std::strlen(kScript)), static_cast<ssize_t>(std::strlen(kScript)));
    ::close(fd);
  }
  // The python3 first in the path may lack numpy where Debian's has it.
  int status = -1;
  for (const char* python : {"python3", "/usr/bin/python3"}) {
    const std::string command =
        std::string(python) + " " + script + " " + dir + " 2>>" + dir + "/errors";
    // Any nonzero status, be it a missing interpreter or a failed import, moves on to the next
    // candidate.
    status = std::system(command.c_str());
    if (status == 0) break;
  }
  if (status != 0) {
    // Removed before the skip, which returns from the test at once.
    std::system(("rm -rf " + std::string(dir)).c_str());
    GTEST_SKIP() << "python3 with numpy did not write the fixtures (status " << status << ")";
  }
  int compared = 0;
  for (const char* name : {"f4", "f8", "f2", "i2", "u1", "i8", "u4", "b1"})
    for (const char* order : {"little", "big"})
      for (const char* layout : {"C", "F"}) {
        const std::string stem = std::string(dir) + "/" + name + order + layout;
        SCOPED_TRACE(stem);
        const std::string expected_bytes = slurp(stem + ".f32");
        // 37 * 53 values of 4 bytes, 7844 in all; checked before the memcpy below, which takes its
        // length from the file.
        ASSERT_EQ(expected_bytes.size(), 37u * 53 * 4);
        std::vector<float> expected(37 * 53);
        std::memcpy(expected.data(), expected_bytes.data(), expected_bytes.size());

        const int fd = ::open((stem + ".npy").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        std::string err;
        // The descriptor is closed straight after, so the source must be able to read its rows
        // without it.
        auto source = open_npy(stem + ".npy", fd, "", 0, &err);
        ::close(fd);
        ASSERT_TRUE(source) << err;
        ASSERT_EQ(source->rows(), 37);
        ASSERT_EQ(source->columns(), 53);
        std::vector<float> got(expected.size());
        ASSERT_TRUE(source->read_rows(0, 37, got.data(), &err)) << err;
        for (size_t i = 0; i < got.size(); ++i) {
          // A NaN equals nothing, itself included, so only its being a NaN is asked of both sides.
          if (std::isnan(expected[i])) {
            EXPECT_TRUE(std::isnan(got[i])) << i;
          } else {
            ASSERT_EQ(got[i], expected[i]) << "at " << i;
          }
        }
        ++compared;
      }
  // 8 dtypes, 2 byte orders and 2 layouts.
  EXPECT_EQ(compared, 32);
  std::system(("rm -rf " + std::string(dir)).c_str());
}

}  // namespace
