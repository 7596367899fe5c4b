// Whether what a device shows on is here: the one rule that detection and
// the devices themselves go by, each saying in its own words why not.
#pragma once

// The display servers that are named: DISPLAY for X11, WAYLAND_DISPLAY for
// Wayland (nullptr where unset; empty is unset).
struct Displays {
  bool x11 = false;
  bool wayland = false;
  bool any() const { return x11 || wayland; }
};
Displays named_displays(const char* display, const char* wayland);

// Why there is no terminal to draw on: none controls the process, TERM is
// unset or empty, or TERM is "dumb", which takes no escape sequences.
enum class TerminalLack { kNone, kNoTerminal, kNoTerm, kDumb };
TerminalLack terminal_lack(bool has_terminal, const char* term);
