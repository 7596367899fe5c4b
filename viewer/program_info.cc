#include "program_info.h"

#include <cstring>

namespace {

constexpr char kHelp[] =
    "Usage: zelto FILE\n"
    "Shows the grid of numbers in FILE as a surface of row profiles seen obliquely\n"
    "from the front, nearer rows hiding farther ones, after asking for a scale on\n"
    "standard input (1 fills the screen). One key ends it.\n"
    "\n"
    "FILE is text: the number of columns, the number of rows (each 1 to 32767),\n"
    "then the values row by row.\n"
    "\n"
    "Environment:\n"
    "  ZELTO_DEVICE  window, terminal or png:PATH; unset, the window where a\n"
    "                display is reachable, else the terminal\n"
    "  ZELTO_SIZE    WxH, the screen in pixels, from 320x200 to 8192x8192\n"
    "\n"
    "  zelto --help     shows this text\n"
    "  zelto --version  shows the version\n"
    "\n"
    "More in zelto(1).\n";

constexpr char kVersion[] = "zelto " ZELTO_VERSION "\n";

}  // namespace

const char* program_info(int argc, const char* const* argv) {
  if (argc != 2)
    return nullptr;
  if (std::strcmp(argv[1], "--help") == 0)
    return kHelp;
  if (std::strcmp(argv[1], "--version") == 0)
    return kVersion;
  return nullptr;
}
