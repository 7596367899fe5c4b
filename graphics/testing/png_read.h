// Reading back the pictures that the library writes: what a test needs to
// look at them. Not part of the programs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "graphics/screen.h"

// Reads a PNG whose every colour is one of the palette's and gives each
// pixel's colour number. On failure returns nullopt with the reason in
// *err.
std::optional<Screen> read_png(const std::string& path, std::string* err);

// Reads any PNG, a rendered picture with smoothed edges say, and gives each
// pixel the number of the colour of `choices` nearest to its own.
std::optional<Screen> read_png_nearest(const std::string& path, std::span<const uint8_t> choices,
                                       std::string* err);
