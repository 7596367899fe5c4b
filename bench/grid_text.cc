/*
 * Makes the ripple grid row by row and hands it out either as text, a header and then a line per
 * value, or as floats rescaled from their own minimum and maximum. The text can then be put into
 * an in-memory file, for readers that take a descriptor.
 */
#include "grid_text.h"

#include <algorithm>
#include <sys/mman.h>
#include <unistd.h>

#include "grid_lines.h"
#include "viewer/read/normalise.h"

namespace {

std::vector<float> values(int n) {
  const float step = kRippleSpan / static_cast<float>(n - 1);
  std::vector<float> out;
  out.reserve(static_cast<size_t>(n) * n);
  float y = 0;
  for (int i = 0; i < n; ++i, y += step) {
    float x = 0;
    for (int j = 0; j < n; ++j, x += step) out.push_back(ripple_value(x, y));
  }
  return out;
}

}  // namespace

std::string grid_text(int n) {
  std::string text = header_line(n, n);
  for (float v : values(n)) text += value_line(v);
  return text;
}

std::vector<float> grid_store(int n) {
  std::vector<float> store = values(n);
  const auto [lo, hi] = std::minmax_element(store.begin(), store.end());
  normalise(store.data(), store.size(), *lo, *hi);
  return store;
}

int memory_file(const std::string& text) {
  int fd = memfd_create("grid", 0);
  // A write may take only part of the text, so it goes on from done; a failed memfd_create skips
  // the loop and returns -1.
  for (size_t done = 0; fd >= 0 && done < text.size();) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return -1;
    done += static_cast<size_t>(n);
  }
  if (fd >= 0) lseek(fd, 0, SEEK_SET);
  return fd;
}
