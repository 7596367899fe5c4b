// The conversion of a NumPy array's elements to floats, the loops that reading
// it spends its time in.
#pragma once

#include <cstddef>

#include "npy_header.h"

// Converts `n` elements of `type`, stored one after another from `src`, into
// dst[0], dst[stride], dst[2 * stride]...: integers and booleans to the
// nearest float, halves and floats as they are, doubles to the nearest float.
// Returns false when a converted value is not finite (a NaN, an infinity or a
// double beyond the floats), which only a float type can give: the caller
// then looks for it. src needs no alignment.
bool convert_npy_elements(const NpyType& type, const unsigned char* src, size_t n, float* dst,
                          size_t stride);

// The float a half-precision number's bits stand for.
float half_to_float(unsigned short bits);
