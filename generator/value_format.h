// The exponent form in which riplo writes each value.
#pragma once

#include <string>

// The value as "d.ddddddE+xx": a minus sign for a negative value, then the
// exact decimal value of the float rounded to seven significant digits, an
// exact half rounded away from zero, and the power of ten of the first digit
// as a sign and two digits. The first digit is never 0, except for zero itself,
// which is "0.000000E+00" whatever its sign bit. Every finite float fits: its
// power of ten lies between -45 and +38. Infinities and NaN, which riplo never
// writes, come out as "INF", "-INF" and "NAN".
std::string exponent_form(float value);
