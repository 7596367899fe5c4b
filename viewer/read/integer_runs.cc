#include "integer_runs.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Shuffles pick the numbers out of a window on processors that have them,
// as nearly all of the x86-64 ones do; the others take them one by one.
#if defined(__x86_64__) && defined(__GNUC__)
#include <tmmintrin.h>
#define ZELTO_SHUFFLES 1
#else
#define ZELTO_SHUFFLES 0
#endif

namespace {

// One bit a byte, for 64 bytes.
struct Classes {
  uint64_t digit = 0;
  uint64_t space = 0;   // blank, tab, line feed, vertical tab, form feed, carriage return
  uint64_t ret = 0;     // carriage return
};

#if defined(__SSE2__)

Classes classify(const char* text) {
  Classes c;
  const __m128i below_zero = _mm_set1_epi8('0' - 1);
  const __m128i above_nine = _mm_set1_epi8('9' + 1);
  const __m128i below_tab = _mm_set1_epi8('\t' - 1);
  const __m128i above_return = _mm_set1_epi8('\r' + 1);
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i ret = _mm_set1_epi8('\r');
  for (int k = 0; k < 4; ++k) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * k));
    // Signed compares: bytes from 0x80 up are negative, neither digit nor space.
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(x, below_zero), _mm_cmplt_epi8(x, above_nine));
    const __m128i space = _mm_or_si128(
        _mm_and_si128(_mm_cmpgt_epi8(x, below_tab), _mm_cmplt_epi8(x, above_return)),
        _mm_cmpeq_epi8(x, blank));
    const int shift = 16 * k;
    c.digit |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(digit))) << shift;
    c.space |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(space))) << shift;
    c.ret |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, ret))))
             << shift;
  }
  return c;
}

#else

Classes classify(const char* text) {
  Classes c;
  for (int i = 0; i < 64; ++i) {
    const char b = text[i];
    const uint64_t bit = uint64_t{1} << i;
    if (b >= '0' && b <= '9')
      c.digit |= bit;
    if (b == ' ' || (b >= '\t' && b <= '\r'))
      c.space |= bit;
    if (b == '\r')
      c.ret |= bit;
  }
  return c;
}

#endif

unsigned lowest_bit(uint64_t bits) { return static_cast<unsigned>(__builtin_ctzll(bits)); }

}  // namespace

uint32_t short_digits_value(const char* text, unsigned len) {
  uint64_t word;
  std::memcpy(&word, text, 8);
  if constexpr (std::endian::native == std::endian::big)
    word = __builtin_bswap64(word);
  // The digits' bytes, each at least '0', lend nothing to the bytes after
  // them, which the shift drops; the leading bytes it brings in read as
  // zeros. Then pairs, quads and the eight, as 10, 100 and 10^4 times the
  // higher part.
  word -= 0x3030303030303030;
  word <<= 8 * (8 - len);
  word = word * 10 + (word >> 8);
  constexpr uint64_t kMask = 0x000000FF000000FF;
  constexpr uint64_t kHundreds = 100 + (uint64_t{1000000} << 32);
  constexpr uint64_t kUnits = 1 + (uint64_t{10000} << 32);
  word = ((word & kMask) * kHundreds + ((word >> 16) & kMask) * kUnits) >> 32;
  return static_cast<uint32_t>(word);
}

namespace {

// Where a window's numbers stand, from its classes: those it takes lie in
// `take` (their first digits), and the window goes on at `next`.
struct Window {
  uint64_t starts = 0;  // first digits of the numbers that end within the judged bytes
  uint64_t ends = 0;    // and their last digits
  unsigned judged = 0;  // bytes before this one are digits or white space that can be trusted
  bool short_only = false;  // no number of three digits or more among them
};

Window look_at(const Classes& c) {
  Window w;
  // Anything but digits and white space, and a carriage return followed by
  // anything but white space that separates: the reads drop it, and join
  // what stands on its two sides.
  const uint64_t separating = c.space & ~c.ret;
  const uint64_t odd = ~(c.digit | c.space) | (c.ret & ~(separating >> 1));
  // The last byte's follower is not looked at: it is never judged.
  w.judged = odd != 0 ? std::min(lowest_bit(odd), 63u) : 63u;
  const uint64_t within = (uint64_t{1} << w.judged) - 1;
  // The numbers that end within the judged bytes (followed by judged white
  // space): their first and last digits, in pairs.
  w.ends = c.digit & ~(c.digit >> 1) & (within >> 1);
  w.starts = c.digit & ~(c.digit << 1) & within;
  w.short_only = (c.digit & (c.digit >> 1) & (c.digit >> 2) & within) == 0;
  return w;
}

// Takes the window's numbers one by one, in `out`; returns where the window
// goes on, 0 when it took nothing.
unsigned take_one_by_one(const char* window, Window w, float*& out, uint32_t& lowest,
                         uint32_t& highest) {
  while (w.starts != 0) {
    const unsigned s = lowest_bit(w.starts);
    if (w.ends == 0)  // this number runs on past the judged bytes
      return s;
    const unsigned len = lowest_bit(w.ends) - s + 1;
    uint32_t v;
    if (len <= 2) {
      const uint32_t first = static_cast<uint32_t>(window[s] - '0');
      const uint32_t second = static_cast<uint32_t>(window[s + 1] - '0');
      v = len == 2 ? first * 10 + second : first;
    } else if (len <= 7) {
      v = short_digits_value(window + s, len);
    } else {
      return s;
    }
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
    *out++ = static_cast<float>(v);
    w.starts &= w.starts - 1;
    w.ends &= w.ends - 1;
  }
  return w.judged;
}

#if ZELTO_SHUFFLES

// For each set of first digits in 8 bytes (at most 4, each with white space
// before it), their places in order, then bytes that pick nothing.
struct PickTable {
  alignas(16) uint8_t pick[256][16];
  constexpr PickTable() : pick() {
    for (int m = 0; m < 256; ++m) {
      int n = 0;
      for (int i = 0; i < 8; ++i)
        if ((m >> i) & 1)
          pick[m][n++] = static_cast<uint8_t>(i);
      for (; n < 16; ++n)
        pick[m][n] = 0x80;
    }
  }
};
constexpr PickTable kPicks;

// Numbers of one or two digits, all at once: the value that a number
// beginning at each byte would have, then those of the first digits picked
// out in order, 8 bytes at a time, and widened to floats. The smallest and
// largest are kept as bytes. Writes up to 4 floats past the last value.
__attribute__((target("ssse3,popcnt"))) unsigned take_short_numbers(
    const char* window, const Window& w, float*& out, __m128i& lowest, __m128i& highest) {
  // The numbers taken: those that end within the judged bytes, so that the
  // byte after each is surely white space. Of one or two digits each ends
  // where it begins or a byte later.
  const uint64_t take = w.starts & (w.ends | (w.ends >> 1));
  const uint64_t rest = w.starts & ~take;
  const unsigned next = rest != 0 ? lowest_bit(rest) : w.judged;
  const __m128i zero_char = _mm_set1_epi8('0');
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i zero = _mm_setzero_si128();
  const __m128i eight = _mm_set1_epi8(8);
  for (unsigned k = 0; k < 4 && (take >> (16 * k)) != 0; ++k) {
    const char* p = window + 16 * k;
    const __m128i d = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), zero_char);
    const __m128i d1 = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1)), zero_char);
    // The byte after a first digit is a digit (0 to 9 once '0' is taken
    // away) or white space (wrapped far above 9).
    const __m128i second = _mm_cmpeq_epi8(_mm_min_epu8(d1, nine), d1);
    const __m128i d2 = _mm_add_epi8(d, d);
    const __m128i d8 = _mm_add_epi8(_mm_add_epi8(d2, d2), _mm_add_epi8(d2, d2));
    const __m128i two = _mm_add_epi8(_mm_add_epi8(d8, d2), d1);
    const __m128i v = _mm_or_si128(_mm_and_si128(second, two), _mm_andnot_si128(second, d));
    const unsigned bits = static_cast<unsigned>(take >> (16 * k)) & 0xffff;
    // The taken bytes as a mask: each byte's bit of `bits`, set or not.
    const __m128i bit = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m128i spread = _mm_shuffle_epi8(
        _mm_cvtsi32_si128(static_cast<int>(bits)),
        _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1));
    const __m128i picked_mask = _mm_cmpeq_epi8(_mm_and_si128(spread, bit), bit);
    highest = _mm_max_epu8(highest, _mm_and_si128(v, picked_mask));
    lowest = _mm_min_epu8(lowest, _mm_or_si128(v, _mm_andnot_si128(picked_mask, _mm_set1_epi8(-1))));
    for (unsigned half = 0; half < 2; ++half) {
      const unsigned m = (bits >> (8 * half)) & 0xff;
      if (m == 0)
        continue;
      __m128i pick = _mm_load_si128(reinterpret_cast<const __m128i*>(kPicks.pick[m]));
      if (half == 1)
        pick = _mm_add_epi8(pick, eight);  // the bytes that pick nothing stay above 0x80
      const __m128i bytes = _mm_shuffle_epi8(v, pick);
      const __m128i words = _mm_unpacklo_epi8(bytes, zero);
      _mm_storeu_ps(out, _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero)));
      out += __builtin_popcount(m);
    }
  }
  return next;
}

bool shuffles_here() {
  static const bool here = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
  return here;
}

#endif

}  // namespace

size_t take_integer_run(const char* text, size_t size, size_t at, std::vector<float>& values,
                        IntegerRange& range) {
  // The values go here first and on to `values` in batches: up to 32 a
  // window, and the 4 floats that a shuffled pick may write past its last.
  constexpr size_t kBatch = 512;
  float batch[kBatch + 36];
  float* out = batch;
  uint32_t lowest = range.lowest;
  uint32_t highest = range.highest;
#if ZELTO_SHUFFLES
  const bool shuffles = shuffles_here();
  __m128i low_bytes = _mm_set1_epi8(-1);
  __m128i high_bytes = _mm_setzero_si128();
  bool any_short = false;
#endif
  while (size - at >= kIntegerRunReach) {
    const char* const window = text + at;
    const Window w = look_at(classify(window));
    unsigned next;
#if ZELTO_SHUFFLES
    if (shuffles && w.short_only) {
      float* const was = out;
      next = take_short_numbers(window, w, out, low_bytes, high_bytes);
      any_short |= out != was;
    } else
#endif
      next = take_one_by_one(window, w, out, lowest, highest);
    if (out - batch >= static_cast<ptrdiff_t>(kBatch)) {
      values.insert(values.end(), batch, out);
      out = batch;
    }
    if (next == 0)
      break;
    at += next;
  }
  values.insert(values.end(), batch, out);
#if ZELTO_SHUFFLES
  if (any_short) {
    alignas(16) uint8_t low[16], high[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(low), low_bytes);
    _mm_store_si128(reinterpret_cast<__m128i*>(high), high_bytes);
    for (int i = 0; i < 16; ++i) {
      lowest = std::min<uint32_t>(lowest, low[i]);
      highest = std::max<uint32_t>(highest, high[i]);
    }
  }
#endif
  range.lowest = lowest;
  range.highest = highest;
  return at;
}
