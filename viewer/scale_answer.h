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
