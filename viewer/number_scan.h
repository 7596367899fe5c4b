// Scanning numbers out of text, as the grid file and the scale answer are read.
//
// A scan looks at the text from its first byte (white space must already be
// skipped) and takes the longest prefix that is a number; it never takes a
// byte that cannot continue the number, so "1.5-2.5" scans as 1.5 and leaves
// "-2.5", and "100.0" scanned as an integer gives 100 and leaves ".0".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct Scan {
  size_t length = 0;  // bytes taken; 0 when no number begins here
  bool more = false;  // the text ran out while the number could still go on:
                      // with more text the result may change
};

// The white space that the reads skip: blank, tab, line feed, vertical tab,
// form feed and carriage return.
constexpr bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// How many bytes of white space the text begins with.
size_t skip_space(std::string_view text);

// An integer: optional sign, then decimal digits. The value saturates at the
// limits of int64_t, which lie far beyond any size a grid may have.
Scan scan_integer(std::string_view text, int64_t* value);

// A real: optional sign, digits with an optional decimal point (digits on
// either side or both), an optional exponent (e or E, optional sign, digits);
// or, behind an optional sign, the letters INF or NAN in any case. The value
// is the single-precision number nearest to the text, an infinity beyond the
// single-precision range. *value is untouched when no number is found.
Scan scan_real(std::string_view text, float* value);
