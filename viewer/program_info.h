// What zelto answers when asked about itself rather than given a grid.
#pragma once

// The usage text for `zelto --help` and the version line for
// `zelto --version`, each only as the one word after the program's name;
// nullptr for every other command line, whose last word names the grid
// file (a file called --help is still reached as ./--help).
const char* program_info(int argc, const char* const* argv);
