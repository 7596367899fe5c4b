// What a key pressed in the window means to the picture's key wait.
#pragma once

#include <SDL2/SDL_keyboard.h>

enum class WindowKey {
  kNone,  // not a key of its own: a modifier or lock key alone, a held grab
  kKey,   // ends the wait
  kGrab,  // Shift+Alt+F9: save the picture and go on waiting
};

// `mod` is the set of modifiers held with the key; `repeat` tells a key
// that is held down and repeating.
WindowKey classify_key(SDL_Keycode key, Uint16 mod, bool repeat);

// What the key wait gives for a key: its character where it is plain ASCII,
// else 0.
int key_character(SDL_Keycode key);
