// What zelto answers when asked about itself rather than given a grid.
#pragma once

// The usage text for `zelto --help` and the version line for
// `zelto --version`, either anywhere among the options (whichever comes
// first); nullptr for every other command line, whose last word names the
// grid file (a file called --help is still reached as ./--help, or after --).
const char* program_info(int argc, const char* const* argv);
