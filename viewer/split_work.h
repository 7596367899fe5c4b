// Work shared out on threads: the simplest split, for a loop over rows.
#pragma once

#include <cstddef>
#include <functional>

// Calls work(begin, end) for `parts` consecutive parts of [0, n), as even as
// whole numbers allow, each on a thread of its own, the first on this one,
// and returns when all are done. Fewer parts than asked when n is smaller;
// a part whose thread can not be started is done on this thread.
void split_work(size_t n, unsigned parts, const std::function<void(size_t, size_t)>& work);
