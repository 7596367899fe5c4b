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

// The same scans over text that comes in pieces, so that a number of any
// length is read in one pass and held in a few hundred bytes. take() is given
// the text from where the bytes it took before end: its length is the bytes
// it takes now, which surely belong to the number; with `more` set the text
// ran out while the number could go on, and the next piece begins with the
// bytes it left (a sign, a point, an e that may yet start an exponent). Once
// a take has no `more`, the number has ended.
class IntegerScanner {
 public:
  Scan take(std::string_view text);
  bool found() const { return found_; }  // a digit has been taken
  int64_t value() const { return negative_ ? -magnitude_ : magnitude_; }

 private:
  bool found_ = false;
  bool negative_ = false;
  int64_t magnitude_ = 0;
};

class RealScanner {
 public:
  Scan take(std::string_view text);
  bool found() const { return part_ != kNothing; }  // a digit or a word has been taken
  float value() const;

  // A number lies nearer to one of its two neighbouring floats unless it is
  // the halfway point between them, and no halfway point has more than 113
  // significant digits: the ones with the most are those below 2^-125, odd
  // multiples of 2^-150 by less than 2^25, that is of 5^150 over 10^150. So
  // the digits past these change the value only through whether one of them
  // is not zero, and are not kept.
  static constexpr int kKeptDigits = 128;

 private:
  // kConverted: taken from one text, a word or a number that ends in it,
  // and converted from that text.
  enum Part : uint8_t { kNothing, kWhole, kFraction, kExponent, kConverted };
  // Follows the number through text from text[i], in *part, to where it
  // ends or the text does (*more); with `reduce`, the digits met are taken.
  // Returns where it stopped.
  size_t walk(std::string_view text, size_t i, bool reduce, Part* part, bool* more);
  void take_digits(std::string_view run, bool fraction);
  void take_exponent(std::string_view run);

  Part part_ = kNothing;
  bool negative_ = false;
  bool exponent_negative_ = false;
  bool dropped_non_zero_ = false;  // a digit past the kept ones is not zero
  int kept_ = 0;
  // The value is the kept digits, as an integer, times ten to the power
  // shift_ plus or minus exponent_. shift_ moves by one a digit, so no text
  // that can be read comes near its limits; exponent_ is held at kExponentCap.
  int64_t shift_ = 0;
  int64_t exponent_ = 0;
  float converted_ = 0;
  char digits_[kKeptDigits];
};
