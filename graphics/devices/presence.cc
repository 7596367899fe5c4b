/*
 * Judges from the environment and the controlling terminal whether a display or a terminal is
 * there to show on. look_around() gathers the facts; the checks use only what they are handed, so
 * made-up surroundings can be judged too.
 */
#include "presence.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "graphics/tty/terminal_hold.h"

namespace {

bool set(const char* s) { return s && *s; }

}  // namespace

Displays named_displays(const char* display, const char* wayland) {
  return {set(display), set(wayland)};
}

TerminalLack terminal_lack(bool has_terminal, const char* term) {
  if (!has_terminal) return TerminalLack::kNoTerminal;
  // Comes before strcmp, which must not be given a null pointer; an empty TERM ends here as well.
  if (!set(term)) return TerminalLack::kNoTerm;
  if (std::strcmp(term, "dumb") == 0) return TerminalLack::kDumb;
  return TerminalLack::kNone;
}

Surroundings look_around() {
  int fd = open_controlling_tty();
  if (fd >= 0)
    close(fd);
  // The strings still belong to the environment, so a later setenv or putenv may make them stale.
  return {std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("TERM"), fd >= 0};
}

bool display_present(const Surroundings& around, std::string* err) {
  if (named_displays(around.display, around.wayland).any())
    return true;
  *err = "no display is named (DISPLAY and WAYLAND_DISPLAY are not set)";
  return false;
}

bool terminal_present(const Surroundings& around, std::string* err) {
  switch (terminal_lack(around.has_terminal, around.term)) {
    case TerminalLack::kNone: return true;
    case TerminalLack::kNoTerminal: *err = "there is no controlling terminal"; break;
    case TerminalLack::kNoTerm: *err = "TERM is not set"; break;
    case TerminalLack::kDumb: *err = "TERM is dumb"; break;
  }
  return false;
}
