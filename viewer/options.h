// The command line: the options before the grid file, and the file.
//
// An option is --name=VALUE, or --name followed by VALUE as the next word
// (a next word that begins with -- is not taken as a value: give such a
// value with =). Options stand before the file: the first word that is not
// an option ends them, and so does --. Of the words from there on, the last
// names the grid file, as the last word of the command line always has.
#pragma once

#include <optional>
#include <string>

#include "graphics/surface_source.h"

struct Options {
  enum class Info { kNone, kHelp, kVersion };
  Info info = Info::kNone;  // --help or --version, whichever came first

  std::optional<float> height;     // --height: the profiles' height, 1 as by default
  std::optional<Side> from;        // --from: the side the picture is seen from, the south by default
  std::optional<double> turn;      // --turn: the degrees it is seen from, on from the south
  std::optional<int> rows;         // --rows: the rows drawn, 1 to 32767
  std::optional<float> scale;      // --scale: the answer to the scale prompt ...
  std::string scale_text;          // ... as it was given, to be shown after the prompt
  std::optional<std::string> device;  // --device: as ZELTO_DEVICE
  std::optional<std::string> size;    // --size: as ZELTO_SIZE
  std::optional<std::string> format;  // --format: the name of the file's format, unchecked
  std::optional<int> band;            // --band: the band to read, from 1
  bool lines = false;                 // --lines: vector files as outlines alone
  bool smooth = false;                // --smooth: vector files at the points before rounding

  std::optional<std::string> file;  // the grid file; none when no word names it

  // The first option that could not be taken, as one line without its end:
  // the word and what is wrong with it. Empty when every option was taken.
  std::string error;
};

// How zelto is called, for the line that refuses an option.
inline constexpr char kUsage[] = "usage: zelto [OPTION]... FILE; zelto --help lists the options";

// The options and the file of argv[1] to argv[argc - 1]. An unknown option
// or a value that can not be taken sets `error`; --help or --version
// anywhere among the options sets `info` all the same.
Options parse_options(int argc, const char* const* argv);

// The largest --height taken.
inline constexpr float kMostHeight = 100.0f;
