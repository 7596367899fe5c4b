/*
 * Formats the size and range in a fixed buffer, then joins the file name, whatever its length.
 */
#include "picture_title.h"

#include <cstdio>

std::string picture_title(const std::string& file, int columns, int rows, long double min,
                          long double max) {
  char shape[128];
  std::snprintf(shape, sizeof shape, " (%d x %d, %Lg to %Lg)", columns, rows, min, max);
  return "zelto - " + file + shape;
}
