#include "split_work.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

void split_work(size_t n, unsigned parts, const std::function<void(size_t, size_t)>& work) {
  const size_t count = std::min<size_t>(std::max(parts, 1u), n);
  if (count <= 1) {
    if (n > 0)
      work(0, n);
    return;
  }
  auto start = [&](size_t part) { return part * n / count; };
  std::vector<std::thread> helpers;
  size_t part = 1;
  try {
    for (; part < count; ++part)
      helpers.emplace_back(work, start(part), start(part + 1));
  } catch (const std::system_error&) {
    // No more threads: this one takes the parts that have none.
  }
  work(0, start(1));
  if (part < count)
    work(start(part), n);
  for (std::thread& helper : helpers)
    helper.join();
}
