// Taking a run of short plain integers out of grid text many bytes at a time,
// the commonest text of all: digits and white space, nothing else.
//
// The run is read 64 bytes at once: which bytes are digits, which white
// space, and where each number begins and ends are found for all of them
// together, and each number of at most 7 digits is converted in one go (at
// most 7 digits lie below 2^24, so the float is the integer exactly). The run
// stops before anything else: a number of more digits, a sign, a point, any
// other byte, a carriage return that is not followed by white space other
// than a carriage return (it might join two numbers), and a number that
// comes too near the end of the text to be seen ended; the exact scan takes
// over there. What the run takes is what that scan would take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The smallest and largest integer that runs took; lowest > highest while
// none was taken.
struct IntegerRange {
  uint32_t lowest = UINT32_MAX;
  uint32_t highest = 0;
};

// How many bytes past `at` a run looks at to take anything: a run takes
// nothing in the last kIntegerRunReach bytes of the text.
inline constexpr size_t kIntegerRunReach = 72;

// Takes the run of short integers at text[at], where no number goes on from
// before (at is 0 or follows white space), appending their values to
// `values` and widening `range`. Returns where the run stopped: at white
// space, or at the first byte of what it did not take; `at` itself when it
// took nothing.
size_t take_integer_run(const char* text, size_t size, size_t at, std::vector<float>& values,
                        IntegerRange& range);

// The value of the len digits at text, 1 <= len <= 7, with 8 bytes readable
// there: the integer that they write.
uint32_t short_digits_value(const char* text, unsigned len);
