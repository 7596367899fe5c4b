/*
 * Answers a command line that asks for the help or the version with a fixed text, and any other
 * with a null pointer. The words are read by parse_options, and its info field alone picks the
 * answer, so no rule about where an option counts is repeated here. Both texts are constants that
 * last as long as the program, so the caller has nothing to free.
 */
#include "program_info.h"

#include "options.h"

namespace {

// The tests read this layout: under a heading that fills its line, each line indented by exactly
// two blanks starts with a name, up to the next empty line. So "  png:PATH   a PNG file" gives
// "png:", and a continuation line must be indented further. The devices must match the manual page
// in order too.
constexpr char kHelp[] =
    "Usage: zelto [OPTION]... FILE\n"
    "Shows the grid of numbers in FILE as a surface of row profiles seen obliquely\n"
    "from the front, nearer rows hiding farther ones, after asking for a scale on\n"
    "standard input (1 fills the screen). Any key ends the picture.\n"
    "\n"
    "FILE is text: the number of columns, the number of rows (each 1 to 32767),\n"
    "then the values row by row; or a NumPy array, a CSV or TSV matrix, or a\n"
    "raster GDAL reads (GeoTIFF, ESRI ASCII, SRTM HGT, netCDF, HDF5, PNG, PGM),\n"
    "told by its first bytes, then by its name. - is standard input.\n"
    "\n"
    "Options (--NAME=VALUE or --NAME VALUE, before FILE; -- ends them):\n"
    "  --height=H    profiles H times as tall as by default (0 to 100; 1 as by\n"
    "                default), the rows and columns as far apart\n"
"  --from=SIDE   the grid seen from north, east, south or west, its first row\n"
    "                the north edge (south, the last row nearest, by default)\n"
    "  --turn=DEG    the grid seen from DEG degrees on from the south toward the\n"
    "                east (90 is --from=east, 180 north, 270 west; any number,\n"
    "                taken round 360); not beside --from\n"
    "  --rows=N      draw N rows spread evenly over the grid, each the highest of\n"
    "                the rows it stands for, as far apart as N rows are\n"
    "  --scale=S     answer the scale prompt with S\n"
    "  --device=DEV  as ZELTO_DEVICE, over it\n"
    "  --size=WxH    as ZELTO_SIZE, over it\n"
    "  --format=NAME the file's format, over what it shows: text, npy, csv, gdal\n"
    "  --band=N      the band of a GDAL raster to draw, from 1 (1 by default)\n"
    "  --lines       svg and pdf: the visible outlines alone, black on white\n"
    "  --smooth      svg and pdf: vertices where the layout puts them before\n"
    "                rounding, so that lines stay smooth when zoomed\n"
    "\n"
    "Devices:\n"
    "  window     a window on the desktop\n"
    "  terminal   the terminal itself: kitty or sixel graphics, else braille dots\n"
    "  png:PATH   a PNG file, written at the end with no key awaited\n"
    "  svg:PATH   an SVG file of vectors, written at the end with no key awaited\n"
    "  pdf:PATH   a PDF file of vectors, written at the end with no key awaited\n"
    "\n"
    "Environment:\n"
    "  ZELTO_DEVICE  the device; unset, the window where a display is reachable,\n"
    "                else the terminal\n"
    "  ZELTO_SIZE    WxH, the screen in pixels, from 320x200 to 8192x8192\n"
    "  NO_COLOR      set, the terminal's braille dots in its own two colours\n"
    "\n"
    "Keys and mouse:\n"
    "  Shift+Alt+F9  saves the picture as zelto-NNN.png and keeps it up\n"
    "  wheel         zooms the window in and out about the pointer\n"
    "  left drag     pans it\n"
    "  right drag    turns it across, resting on each side, and raises it up\n"
    "  double click  shows the whole screen again\n"
    "  any other key ends the picture (Shift, Ctrl or Alt alone is no key)\n"
    "\n"
    "  zelto --help     shows this text\n"
    "  zelto --version  shows the version\n"
    "\n"
    "More in zelto(1).\n";

// ZELTO_VERSION has to be a string literal, since the three pieces are joined at compile time.
constexpr char kVersion[] = "zelto " ZELTO_VERSION "\n";

}  // namespace

const char* program_info(int argc, const char* const* argv) {
  // Without a default case, a compiler that checks switches over enums can point out an Info value
  // that has no answer here.
  switch (parse_options(argc, argv).info) {
    case Options::Info::kHelp: return kHelp;
    case Options::Info::kVersion: return kVersion;
    case Options::Info::kNone: return nullptr;
  }
  // Reached only by a value outside the enumerators above; running off the end would be undefined
  // behaviour.
  return nullptr;
}
