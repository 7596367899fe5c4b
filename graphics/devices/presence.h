// Whether what a device shows on is here: the one rule that detection and
// the devices themselves go by, each saying in its own words why not.
#pragma once

#include <string>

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

// What presence is judged from: DISPLAY, WAYLAND_DISPLAY and TERM (nullptr
// where unset), and whether the program has a controlling terminal.
struct Surroundings {
  const char* display = nullptr;
  const char* wayland = nullptr;
  const char* term = nullptr;
  bool has_terminal = false;
};

// The program's own environment and terminal.
Surroundings look_around();

// The checks that the device table's entries carry for detection: true
// where what the device shows on is here, else false with why in *err, in
// the words of detection's line ("no device found: WHY, and WHY").
//
// A display server is named: else "no display is named (DISPLAY and
// WAYLAND_DISPLAY are not set)".
bool display_present(const Surroundings& around, std::string* err);
// A terminal to draw on: else "there is no controlling terminal", "TERM is
// not set" or "TERM is dumb".
bool terminal_present(const Surroundings& around, std::string* err);
