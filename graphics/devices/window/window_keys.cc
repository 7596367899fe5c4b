#include "window_keys.h"

namespace {

// The keys that only change what other keys mean, as the shift states and
// locks of a PC keyboard did: pressed alone they are no key.
bool modifier(SDL_Keycode key) {
  switch (key) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:  // AltGr where it is a mode switch
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}

}  // namespace

WindowKey classify_key(SDL_Keycode key, Uint16 mod, bool repeat) {
  if (modifier(key))
    return WindowKey::kNone;
  bool shift = mod & KMOD_SHIFT;
  bool alt = mod & KMOD_ALT;
  bool others = mod & (KMOD_CTRL | KMOD_GUI);
  if (key == SDLK_F9 && shift && alt && !others)
    // Held down it would save picture after picture: once per press.
    return repeat ? WindowKey::kNone : WindowKey::kGrab;
  return WindowKey::kKey;
}

int key_character(SDL_Keycode key) { return key > 0 && key < 0x80 ? key : 0; }
