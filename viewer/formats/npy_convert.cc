/*
 * Turns the packed elements of an array into floats. The entry point picks a C++ type from the
 * dtype's kind and size, then a swapping or plain loop, for stride 1 or for any stride, so that
 * none of these choices is made again for each element. The loop loads an element's bytes, swaps
 * them if asked, converts and stores. For the float kinds it also gathers whether any result was a
 * NaN or an infinity, and that becomes the return value.
 */
#include "npy_convert.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

template <class U>
U byte_swap(U v) {
  if constexpr (sizeof(U) == 2) return static_cast<U>(__builtin_bswap16(v));
  if constexpr (sizeof(U) == 4) return __builtin_bswap32(v);
  if constexpr (sizeof(U) == 8) return __builtin_bswap64(v);
  return v;
}

template <size_t N> struct BitsOf;
template <> struct BitsOf<1> { using type = uint8_t; };
template <> struct BitsOf<2> { using type = uint16_t; };
template <> struct BitsOf<4> { using type = uint32_t; };
template <> struct BitsOf<8> { using type = uint64_t; };

// The element of type T at p, in the file's byte order.
template <class T, bool kSwap>
T load(const unsigned char* p) {
  using U = typename BitsOf<sizeof(T)>::type;
  U bits;
  std::memcpy(&bits, p, sizeof bits);
  // Swapped while still an unsigned integer: the bytes become a T only once they are in this
  // machine's order.
  if constexpr (kSwap) bits = byte_swap(bits);
  return std::bit_cast<T>(bits);
}

// A type apart, so that the templates can tell a half from a uint16_t of the same width.
struct Half {
  uint16_t bits;
};

template <class T>
float to_float(T v) {
  if constexpr (std::is_same_v<T, Half>) return half_to_float(v.bits);
  else return static_cast<float>(v);
}

bool is_non_finite(float f) {
  // An exponent of all ones marks both infinities and NaNs. The largest finite float, 0x7f7fffff,
  // leaves 0x7f000000 under the mask and so passes as finite.
  return (std::bit_cast<uint32_t>(f) & 0x7f800000u) == 0x7f800000u;
}

// The loop itself; with kStride 1 the stores are contiguous, and the
// compiler vectorises it.
template <class T, bool kSwap, bool kCheck, size_t kStride>
bool convert(const unsigned char* __restrict src, size_t n, float* __restrict dst, size_t stride) {
  // With kStride 0 the stride given at run time stands.
  if constexpr (kStride != 0) stride = kStride;
  constexpr size_t kSize = std::is_same_v<T, Half> ? 2 : sizeof(T);
  bool non_finite = false;
  for (size_t i = 0; i < n; ++i) {
    float f;
    if constexpr (std::is_same_v<T, Half>) f = half_to_float(load<uint16_t, kSwap>(src + i * kSize));
    else f = to_float(load<T, kSwap>(src + i * kSize));
    // Gathered without leaving the loop, so every element is stored even after a bad one; the
    // caller searches dst for it afterwards.
    if constexpr (kCheck) non_finite |= is_non_finite(f);
    dst[i * stride] = f;
  }
  return !non_finite;
}

template <class T, bool kCheck>
bool convert_any(bool swap, const unsigned char* src, size_t n, float* dst, size_t stride) {
  if (stride == 1)
    return swap ? convert<T, true, kCheck, 1>(src, n, dst, 1)
                : convert<T, false, kCheck, 1>(src, n, dst, 1);
  return swap ? convert<T, true, kCheck, 0>(src, n, dst, stride)
              : convert<T, false, kCheck, 0>(src, n, dst, stride);
}

}  // namespace

float half_to_float(unsigned short h) {
  const uint32_t sign = static_cast<uint32_t>(h & 0x8000u) << 16;
  const uint32_t exponent = (h >> 10) & 0x1fu;
  const uint32_t mantissa = h & 0x3ffu;
  if (exponent == 0) {
    // Zero or subnormal: mantissa times 2^-24, exact in a float.
    const float magnitude = static_cast<float>(mantissa) * 0x1p-24f;
    return std::bit_cast<float>(std::bit_cast<uint32_t>(magnitude) | sign);
  }
  // Infinity has a zero mantissa; a NaN keeps its mantissa bits, moved up by 23 - 10 = 13 places.
  if (exponent == 31) return std::bit_cast<float>(sign | 0x7f800000u | mantissa << 13);
  // The exponent's bias goes from 15 to 127, hence 112. For 0x3c00 the exponent is 15, which
  // becomes 127 with a zero mantissa: 1.0.
  return std::bit_cast<float>(sign | (exponent + 112) << 23 | mantissa << 13);
}

bool convert_npy_elements(const NpyType& type, const unsigned char* src, size_t n, float* dst,
                          size_t stride) {
  const bool swap = type.swap;
  switch (type.kind) {
    case NpyType::kBool:
      for (size_t i = 0; i < n; ++i) dst[i * stride] = src[i] != 0 ? 1.0f : 0.0f;
      return true;
    case NpyType::kSigned:
      switch (type.size) {
        // One byte has no order to swap. Integers go unchecked because even the largest uint64_t,
        // about 1.8e19, is far below the largest float.
        case 1: return convert_any<int8_t, false>(false, src, n, dst, stride);
        case 2: return convert_any<int16_t, false>(swap, src, n, dst, stride);
        case 4: return convert_any<int32_t, false>(swap, src, n, dst, stride);
        default: return convert_any<int64_t, false>(swap, src, n, dst, stride);
      }
    case NpyType::kUnsigned:
      switch (type.size) {
        case 1: return convert_any<uint8_t, false>(false, src, n, dst, stride);
        case 2: return convert_any<uint16_t, false>(swap, src, n, dst, stride);
        case 4: return convert_any<uint32_t, false>(swap, src, n, dst, stride);
        default: return convert_any<uint64_t, false>(swap, src, n, dst, stride);
      }
    case NpyType::kFloat:
      switch (type.size) {
        case 2: return convert_any<Half, true>(swap, src, n, dst, stride);
        case 4: return convert_any<float, true>(swap, src, n, dst, stride);
        default: return convert_any<double, true>(swap, src, n, dst, stride);
      }
  }
  return true;
}
