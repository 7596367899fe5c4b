// The grab: the screen saved as zelto-NNN.png with the first number that no
// file has yet, so that no existing file is ever written over.
#pragma once

#include <optional>
#include <string>

#include "graphics/screen.h"

// "zelto-001.png" for 1; numbers past 999 take more digits.
std::string grab_name(int number);

// The highest number a grab tries before giving up.
constexpr int kLastGrab = 99999;

// Writes `screen` as a PNG to the first free zelto-NNN.png in `dir`, created
// exclusively. Returns the file's name (without the directory), or nullopt
// with the reason in *err; a file that could not be written whole is
// removed again.
std::optional<std::string> grab_screen(const std::string& dir, const Screen& screen,
                                       std::string* err);
