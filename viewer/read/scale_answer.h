// The answer to the scale prompt and the scale that the picture is drawn at.
#pragma once

#include <cstdint>
#include <optional>

// 1 / answer, computed in extended precision and kept as the nearest float;
// nothing when no picture could be drawn at it: an answer of 0 or one that is
// not finite, one whose reciprocal is beyond the floats, or one so large that
// the picture's sizes on a screen up to `largest` pixels across have no
// integer value. Negative answers and large ones that can be drawn are kept.
std::optional<float> scale_for_answer(float answer, int16_t largest);

// What the prompt says of an answer that scale_for_answer refuses on the
// largest screen. The sizes it names are the answers taken there, to three
// digits: below 2.94e-39 the reciprocal is beyond the floats, and above
// 2.25e15 a column's width on 8192 pixels reaches 2^63.
inline constexpr char kScaleRefusal[] =
    "     That scale can not be drawn: give a number other than 0,"
    " of size from 2.94e-39 to 2.25e15\n";
