#include "normalise.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstring>

#include "base/parts.h"

// The rescaling is defined in extended precision, which the machine does one
// value at a time, several times slower than double precision done on
// several values at a time. So each value is first rescaled in double precision, and
// only where that could round to another float than the extended result does
// the value go the extended way. The float stored is always the one the
// extended formula gives.
//
// How far the double result can be from the extended one. With every
// quantity positive (min <= v <= max, so v - min >= 0; the range and the
// margin > 0), each rounding multiplies by (1 + e), |e| <= u, and no
// cancellation can enlarge a relative error. Let a = v - min, r = max - min,
// q = (a + r / 20) / r, the exact rescaled value.
//
//   extended, u = 2^-64:  range = r(1+e1), margin = range/20 (1+e2),
//     a(1+e3), sum = (a(1+e3) + margin)(1+e4), quotient = sum/range (1+e5).
//     The sum of the two positive terms a(1+e3) and (r/20)(1+e1)(1+e2) is
//     (a + r/20)(1+t) with |t| <= 2u + u^2, so the extended result is
//     q(1+t)(1+e4)(1+e5)/(1+e1): within 5u + O(u^2) of q, relatively.
//   double, u = 2^-53, with the division done as a product by 1/range:
//     R = r(1+e1), M = R/20 (1+e2), A = a(1+e3), B = (A + M)(1+e4),
//     S = (1/R)(1+e6), Q = B S (1+e7) = q(1+t)(1+e4)(1+e6)(1+e7)/(1+e1):
//     within 6u + O(u^2) of q.
//
// So |Q - extended| <= (6 * 2^-53 + 5 * 2^-64)(1 + 2^-49) q, and since q <=
// Q (1 + 2^-49), below 6.01 * 2^-53 * Q. For Q in [2^k, 2^(k+1)) a double's
// step there is 2^(k-52) = 2^-53 * 2^(k+1) > 2^-53 * Q: the two lie less than
// 6.01 of Q's steps apart. Rounding to a float changes only at the midpoints
// between neighbouring floats; in Q's binade each such midpoint is a double
// whose lowest 29 significand bits are 1 followed by 28 zeros (a float keeps
// 23 of the 52), and any other midpoint lies at least 2^28 steps away. So
// where Q's lowest 29 bits differ from 2^28 by more than kSlack steps, with
// kSlack = 64, over ten times the bound, the extended result lies strictly on
// Q's side of every midpoint and rounds to the same float; elsewhere the
// value is done in extended precision. The results lie in [0.05, 1.05], far
// from the subnormal floats, and one in 2^22 values or so goes the long way.
//
// The bound needs every step free of overflow and underflow, min and max
// exactly doubles, and each step rounded once: the double path runs only
// where min and max are finite floats with min below max (the range then lies
// in [2^-149, 2^129]), and no product is added to anything, so that no
// multiply-add can be fused. A value below min or above max, or not a number,
// is done the extended way.
namespace {

// The rescaling as it is defined, one value.
float rescale_extended(float v, long double min, long double margin, long double range) {
  return static_cast<float>(((static_cast<long double>(v) - min) + margin) / range);
}

constexpr int64_t kSlack = 64;  // steps of Q, see above
constexpr int64_t kMidpoint = int64_t{1} << 28;
constexpr int64_t kBelowFloat = (int64_t{1} << 29) - 1;

typedef double Doubles __attribute__((vector_size(32)));
typedef float Floats __attribute__((vector_size(16)));
typedef int64_t Longs __attribute__((vector_size(32)));
typedef int32_t Ints __attribute__((vector_size(16)));

struct DoubleRescale {
  float min, max;  // the bounds of the values done here, as floats
  double low, margin, inverse;
};

// Q's lowest 29 bits less the midpoint's less the slack, wrapped into 29
// bits, less twice the slack and one: negative exactly where Q lies within
// the slack of a midpoint.
inline int64_t from_midpoint(int64_t bits) {
  return ((bits - (kMidpoint - kSlack)) & kBelowFloat) - (2 * kSlack + 1);
}

// Values done together, with one look at whether any of them needs the
// extended way.
constexpr size_t kGroups = 4;
constexpr size_t kBlock = 4 * kGroups;

// Rescales values in double precision, a block at a time, and where any
// value of a block needs the extended way, that block again one by one.
// The clones' resolver runs while the program is being loaded, before the
// thread checker has set itself up, and checked code there crashes it.
#if defined(__SANITIZE_THREAD__)
#define ZELTO_CLONES
#else
#define ZELTO_CLONES __attribute__((target_clones("avx2", "default")))
#endif
ZELTO_CLONES void normalise_in_double(
    float* values, size_t count, const DoubleRescale& d, long double min, long double margin,
    long double range) {
  const float lo = d.min, hi = d.max;
  const double low = d.low, margin_d = d.margin, inverse = d.inverse;
  size_t from = 0;
  for (; from + kBlock <= count; from += kBlock) {
    float* block = values + from;
    Floats raw[kGroups];
    std::memcpy(raw, block, sizeof raw);
    Longs near = {0, 0, 0, 0};
    Ints outside = {0, 0, 0, 0};
    for (size_t g = 0; g < kGroups; ++g) {
      const Doubles q = ((__builtin_convertvector(raw[g], Doubles) - low) + margin_d) * inverse;
      Longs bits;
      std::memcpy(&bits, &q, sizeof bits);
      near |= ((bits - (kMidpoint - kSlack)) & kBelowFloat) - (2 * kSlack + 1);
      outside |= ~((raw[g] >= lo) & (raw[g] <= hi));
      const Floats out = __builtin_convertvector(q, Floats);
      std::memcpy(block + 4 * g, &out, sizeof out);
    }
    int64_t look[2];
    std::memcpy(look, &outside, sizeof look);
    if (((near[0] | near[1] | near[2] | near[3]) >= 0) & ((look[0] | look[1]) == 0))
      continue;
    for (size_t k = 0; k < kBlock; ++k) {
      const float v = raw[k / 4][k % 4];
      const double q = ((static_cast<double>(v) - low) + margin_d) * inverse;
      int64_t bits;
      std::memcpy(&bits, &q, sizeof bits);
      if (from_midpoint(bits) < 0 || !(v >= lo && v <= hi))
        block[k] = rescale_extended(v, min, margin, range);
    }
  }
  for (; from < count; ++from)
    values[from] = rescale_extended(values[from], min, margin, range);
}

// The double-precision form of min, max and the range, where min and max are
// floats, as the reader's are, with max above min: the range then lies in
// [2^-149, 2^129], the margin and its inverse far from a double's limits.
bool double_rescale(long double min, long double max, DoubleRescale* d) {
  if (!(min >= -FLT_MAX && max <= FLT_MAX))
    return false;
  const float lo = static_cast<float>(min);
  const float hi = static_cast<float>(max);
  if (static_cast<long double>(lo) != min || static_cast<long double>(hi) != max || !(lo < hi))
    return false;
  const double range = static_cast<double>(hi) - lo;
  *d = {lo, hi, lo, range / 20.0, 1.0 / range};
  return true;
}

}  // namespace

void normalise(float* values, size_t count, long double min, long double max) {
  long double range = max - min;
  if (range == 0) {
    std::fill(values, values + count, 0.05f);
    return;
  }
  // The divisor 20 is a single-precision constant widened exactly.
  long double margin = range / static_cast<long double>(20.0f);
  DoubleRescale d;
  if (double_rescale(min, max, &d)) {
    normalise_in_double(values, count, d, min, margin, range);
    return;
  }
  for (size_t ind = 0; ind < count; ++ind)
    values[ind] = rescale_extended(values[ind], min, margin, range);
}

namespace {
// Values below which another thread costs more than it saves.
constexpr size_t kValuesPerThread = size_t{1} << 18;
}  // namespace

void normalise_on_threads(float* values, size_t count, long double min, long double max,
                          unsigned threads) {
  const size_t most = std::max<size_t>(count / kValuesPerThread, 1);
  const size_t shares = std::min<size_t>(std::max(threads, 1u), most);
  // Shares of whole cache lines, so that no two threads write to one.
  const size_t share = (count / shares + 15) / 16 * 16;
  // The last part takes what is left, maybe less than a share.
  const auto parts = static_cast<unsigned>(share == 0 ? 1 : std::min(shares, (count + share - 1) / share));
  run_in_parts(parts, [=](unsigned part) {
    const size_t from = part * share;
    normalise(values + from, part + 1 == parts ? count - from : share, min, max);
  });
}
