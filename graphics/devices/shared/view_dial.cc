/*
 * Turns a drag's pixels into a side and whole degrees, and such a view back into pixels that read
 * the same.
 */
#include "view_dial.h"

#include <algorithm>
#include <cmath>

namespace {

// The stretch between two rests, where the degrees run.
constexpr int kTurning = kTurnPixels - 2 * kTurnRest;

// Rounds down below zero too: -21 falls in quarter -1, 99 pixels into it.
int floor_div(int a, int b) { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); }

}  // namespace

DialTurn dial_turn(int pixels) {
  const int quarter = floor_div(pixels, kTurnPixels);
  const int into = pixels - quarter * kTurnPixels;  // 0 to kTurnPixels - 1
  if (into <= kTurnRest)
    return {turned(Side::kSouth, quarter), 0};
  if (into >= kTurnPixels - kTurnRest)
    return {turned(Side::kSouth, quarter + 1), 0};
  return {turned(Side::kSouth, quarter), static_cast<double>((into - kTurnRest) * 90 / kTurning)};
}

int dial_place(Side side, double past) {
  const int quarter = static_cast<int>(side) * kTurnPixels;
  if (!(past > 0))
    return quarter;
  // Rounded up against dial_turn's cut: 31 degrees take 28 pixels, read as 31 again.
  const int into = static_cast<int>(std::ceil(past * kTurning / 90.0));
  return quarter + kTurnRest + std::min(std::max(into, 1), kTurning - 1);
}
