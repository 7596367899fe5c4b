// Rescaling the grid's values onto 0.05 to 1.05.
#pragma once

#include <cstddef>

// Replaces each value v by ((v - min) + (max - min) / 20) / (max - min), in
// extended precision, stored back as the nearest float: min becomes 0.05 and
// max 1.05. A grid whose values are all equal has no range to divide by; it
// becomes all 0.05, the limit of the rescaling as the range shrinks to nothing.
void normalise(float* values, size_t count, long double min, long double max);

// normalise with the values shared out among up to `threads` threads, this
// one among them; each value is rescaled as normalise rescales it. A few
// values, or threads that can not be started, are done on this thread.
void normalise_on_threads(float* values, size_t count, long double min, long double max,
                          unsigned threads);
