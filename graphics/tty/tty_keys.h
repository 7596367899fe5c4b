// One key from a terminal, read with the terminal set for it and put back
// right after, the way a program's "press any key" wants it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Whether the bytes read so far (at least one) make a whole key, or the key
// goes on with the next byte if one follows soon. A key is an escape
// sequence (CSI: ESC '[' parameter bytes and a final byte 0x40..0x7E; SS3:
// ESC 'O' and one byte; Alt: ESC and one character; or ESC alone), one
// UTF-8 character, or one byte. An APC string (ESC '_' up to ESC '\' or
// BEL), which a terminal sends as an answer, is read whole as well, so that
// an answer arriving late is one "key" the waits can pass over.
enum class KeyScan { kWhole, kMore };
KeyScan scan_key(std::span<const uint8_t> bytes);

// How long the next byte of a key may take before the key is taken as whole.
constexpr int kKeyFollowMs = 30;
// ... once the bytes are the start of a mouse report (ESC [ <), which no
// one types: only the terminal sends it, and the rest of it is on its way,
// however slowly a connection brings it.
constexpr int kReportFollowMs = 1000;

// Reads one key from the terminal `fd` in non-canonical mode without echo or
// signal keys, its settings put back at once; keys typed ahead are taken,
// never flushed. Returns the key's first byte, or -1 at end of input, on a
// hang-up, or when `fd` is no terminal.
int read_key(int fd);

// The same from the controlling terminal, or -1 at once without one.
int read_terminal_key();

// One key from the terminal `fd` that the caller already holds in that
// mode, leaving the settings alone: the key's first byte, or -1 at end of
// input or on a hang-up.
int read_raw_key(int fd);

// The same, giving all of the key's bytes: empty at end of input or on a
// hang-up.
std::string read_raw_key_bytes(int fd);

// The length of the first key in `bytes` (not empty): where scan_key finds
// it whole, else all of them.
size_t first_key_length(std::span<const uint8_t> bytes);

// What a whole key means to a picture's key wait.
enum class PictureKey {
  kEnd,   // any key but the grab: it ends the wait
  kGrab,  // Shift+Alt+F9 pressed: the picture is saved and the wait goes on
  kNone,  // Shift+Alt+F9 held or let go, where the terminal reports those
};

// Shift+Alt+F9 is xterm's CSI 20 ; 4 ~. Kitty's keyboard protocol sends F9
// in the same form, its modifiers possibly with Caps Lock or Num Lock added
// (CSI 20 ; 68 ~) and, where event types are reported, the event after a
// colon (CSI 20 ; 4:1 ~ pressed, :2 held, :3 let go). Any other modifier
// with them makes it an ordinary key.
PictureKey picture_key(std::string_view key);

// A mouse report in xterm's SGR form, which a terminal sends once mouse
// reports are asked for (modes 1006 with 1002): ESC [ < b ; x ; y and M for
// a button pressed or the pointer moved with one held, m for one let go.
// x and y count cells from 1; b holds the button in its low two bits (left,
// middle, right, or none), 4 for Shift, 8 for Alt (Meta), 16 for Ctrl, 32
// for a move and 64 for the wheel (its low bits up, down, left, right).
enum class MouseButton { kLeft, kMiddle, kRight, kNone, kWheelUp, kWheelDown, kWheelLeft, kWheelRight };
struct MouseReport {
  MouseButton button = MouseButton::kNone;
  bool pressed = true;  // M: pressed, moved or a wheel step; m: let go
  bool moved = false;   // the pointer moved, the button held
  bool shift = false, alt = false, ctrl = false;
  int column = 0, row = 0;  // the cell, from 0
  bool operator==(const MouseReport&) const = default;
};

// Whether `key` is a mouse report, well formed or not (it begins ESC [ <).
// Such a key is never one that ends a picture.
bool is_mouse_key(std::string_view key);

// The report `key` holds, or nothing where it is not a whole, well formed
// SGR report (another key, a report cut short or garbled, a button beyond
// the wheel's).
std::optional<MouseReport> mouse_report(std::string_view key);
