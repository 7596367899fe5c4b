// Turning a row of a band's values, as GDAL reads them, into the floats of
// the value store: the band's nodata value and NaNs become quiet NaNs, every
// other value the nearest float, and a value the floats can not hold is
// refused. Kept apart from GDAL, so that the rules are plain to test.
#pragma once

#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

// The doubles whose nearest float is finite are those below this in size:
// the largest float and half its last place, the tie going to the even
// neighbour, which is the infinity.
inline constexpr double kFloatEdge = static_cast<double>(std::numeric_limits<float>::max()) + 0x1p103;

// The column, from 0, of the first value in `in` (n of them) that the
// floats can not hold: an infinity, or a double whose nearest float is one.
// The values before it go to `out` as their nearest float, the nodata value
// and NaNs as quiet NaNs; -1 where every value was taken. `in` and `out` may
// be the same floats, for a band read as floats in place.
// Whether none of the n floats is a NaN, an infinity or the nodata value:
// a scan without branches, which the compiler makes wide.
inline bool floats_as_they_are(const float* in, int n, std::optional<float> nodata) {
  // A NaN equals nothing, so without a nodata value each value differs.
  const float none = nodata ? *nodata : std::numeric_limits<float>::quiet_NaN();
  constexpr float kLargest = std::numeric_limits<float>::max();
  unsigned plain = 1;
  for (int i = 0; i < n; ++i)
    plain &= static_cast<unsigned>(std::fabs(in[i]) <= kLargest) & static_cast<unsigned>(in[i] != none);
  return plain != 0;
}

template <typename T>
int band_values_to_floats(const T* in, int n, std::optional<T> nodata, float* out) {
  constexpr float kNoValue = std::numeric_limits<float>::quiet_NaN();
  // Read in place, a row of floats that holds no value to change is done.
  if constexpr (std::is_same_v<T, float>) {
    if (in == out && floats_as_they_are(in, n, nodata))
      return -1;
  }
  for (int i = 0; i < n; ++i) {
    const T v = in[i];
    if (nodata && v == *nodata) {
      out[i] = kNoValue;
    } else if constexpr (std::is_floating_point_v<T>) {
      // A signalling NaN is made quiet too: the store holds only quiet ones.
      if (std::isnan(v))
        out[i] = kNoValue;
      else if (!(std::fabs(static_cast<double>(v)) < kFloatEdge))
        return i;
      else
        out[i] = static_cast<float>(v);
    } else {
      // Every integer GDAL holds, 64 bits included, is within the floats.
      out[i] = static_cast<float>(v);
    }
  }
  return -1;
}

// A band's nodata value, which GDAL gives as a double, as the value of type
// T (float or double) that the band's values read as T are compared with;
// nullopt where none of them can be it: a NaN, which is no value anyway,
// or a double beyond the floats for a band read as floats.
template <typename T>
std::optional<T> nodata_as(double nodata) {
  static_assert(std::is_floating_point_v<T>);
  if (std::isnan(nodata))
    return std::nullopt;
  if (std::isinf(nodata))
    return static_cast<T>(nodata);
  if (sizeof(T) < sizeof(double) && !(std::fabs(nodata) < kFloatEdge))
    return std::nullopt;
  return static_cast<T>(nodata);
}
