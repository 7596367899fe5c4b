/*
 * Cuts [0, n) at part * n / count, so ten items in three parts split at 3 and 6.
 */
#include "split_work.h"

#include <algorithm>

#include "base/parts.h"

void split_work(size_t n, unsigned parts, const std::function<void(size_t, size_t)>& work) {
  const auto count = static_cast<unsigned>(std::min<size_t>(std::max(parts, 1u), n));
  run_in_parts(count, [&](unsigned part) {
    work(size_t{part} * n / count, (size_t{part} + 1) * n / count);
  });
}
