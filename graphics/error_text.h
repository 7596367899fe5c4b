// The texts that name the graphics error codes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The text for `code`. The codes about a device file (-3, -4) end with
// `device` and ")", those about a font file (-8, -13) with `font` and ")";
// a code with no text of its own gives "Graphics error (" and the code read
// as an unsigned 16-bit number, then ")".
std::string error_text(int16_t code, std::string_view device, std::string_view font);
