#include "presence.h"

#include <cstring>

namespace {

bool set(const char* s) { return s && *s; }

}  // namespace

Displays named_displays(const char* display, const char* wayland) {
  return {set(display), set(wayland)};
}

TerminalLack terminal_lack(bool has_terminal, const char* term) {
  if (!has_terminal) return TerminalLack::kNoTerminal;
  if (!set(term)) return TerminalLack::kNoTerm;
  if (std::strcmp(term, "dumb") == 0) return TerminalLack::kDumb;
  return TerminalLack::kNone;
}
