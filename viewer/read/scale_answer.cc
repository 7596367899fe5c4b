/*
 * Inverts an answer into a scale, refusing zero before the division and leaving the rest to
 * layout_is_defined.
 */
#include "scale_answer.h"

#include <cmath>

#include "viewer/row_layout.h"

std::optional<float> scale_for_answer(float answer, int16_t largest) {
  if (!std::isfinite(answer) || answer == 0)
    return std::nullopt;
  float scale = static_cast<float>(1.0L / answer);
  if (!layout_is_defined(scale, largest))
    return std::nullopt;
  return scale;
}
