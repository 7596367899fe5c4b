/*
 * Pins down how a pressed key acts on the picture's key wait, as pure calls with no window or SDL
 * start-up. One table drives classify_key through keys that end the wait, keys that count as
 * nothing and the grab. A second test covers key_character, which gives the value the wait returns
 * for a key that ends it.
 */
#include "window_keys.h"

#include <gtest/gtest.h>

namespace {

TEST(ClassifyKey, WhatEndsTheWait) {
  struct Case {
    SDL_Keycode key;
    // Left and right bits both count, since classify_key masks with KMOD_SHIFT and KMOD_ALT, which
    // cover both sides. Num and Caps bits are not looked at, so they cannot spoil a grab, while
    // Ctrl or GUI turns it into a plain key.
    Uint16 mod;
    bool repeat;
    WindowKey meaning;
  };
  const Case cases[] = {
      {SDLK_a, KMOD_NONE, false, WindowKey::kKey},
      {SDLK_RETURN, KMOD_NONE, false, WindowKey::kKey},
      {SDLK_ESCAPE, KMOD_NONE, false, WindowKey::kKey},
      {SDLK_SPACE, KMOD_NONE, true, WindowKey::kKey},
      {SDLK_c, KMOD_LCTRL, false, WindowKey::kKey},  // Ctrl-C is a key like any other
      {SDLK_F1, KMOD_NONE, false, WindowKey::kKey},
      {SDLK_UNKNOWN, KMOD_NONE, false, WindowKey::kKey},
      // Modifiers and locks alone, with or without others held.
      {SDLK_LSHIFT, KMOD_LSHIFT, false, WindowKey::kNone},
      {SDLK_RSHIFT, KMOD_NONE, false, WindowKey::kNone},
      {SDLK_LCTRL, KMOD_LCTRL, false, WindowKey::kNone},
      {SDLK_RCTRL, KMOD_NONE, false, WindowKey::kNone},
      {SDLK_LALT, KMOD_LSHIFT | KMOD_LALT, false, WindowKey::kNone},
      {SDLK_RALT, KMOD_NONE, false, WindowKey::kNone},
      {SDLK_LGUI, KMOD_NONE, false, WindowKey::kNone},
      {SDLK_RGUI, KMOD_NONE, false, WindowKey::kNone},
      {SDLK_MODE, KMOD_NONE, false, WindowKey::kNone},
      {SDLK_CAPSLOCK, KMOD_NONE, false, WindowKey::kNone},
      {SDLK_NUMLOCKCLEAR, KMOD_NUM, false, WindowKey::kNone},
      {SDLK_SCROLLLOCK, KMOD_NONE, false, WindowKey::kNone},
      // The grab: Shift and Alt, either side, locks allowed.
      {SDLK_F9, KMOD_LSHIFT | KMOD_LALT, false, WindowKey::kGrab},
      {SDLK_F9, KMOD_RSHIFT | KMOD_RALT, false, WindowKey::kGrab},
      {SDLK_F9, KMOD_LSHIFT | KMOD_LALT | KMOD_NUM | KMOD_CAPS, false, WindowKey::kGrab},
      {SDLK_F9, KMOD_LSHIFT | KMOD_LALT, true, WindowKey::kNone},  // held: once only
      // Near misses are plain keys.
      {SDLK_F9, KMOD_NONE, false, WindowKey::kKey},
      {SDLK_F9, KMOD_LSHIFT, false, WindowKey::kKey},
      {SDLK_F9, KMOD_LALT, false, WindowKey::kKey},
      {SDLK_F9, KMOD_LSHIFT | KMOD_LALT | KMOD_LCTRL, false, WindowKey::kKey},
      {SDLK_F9, KMOD_LSHIFT | KMOD_LALT | KMOD_LGUI, false, WindowKey::kKey},
      {SDLK_F10, KMOD_LSHIFT | KMOD_LALT, false, WindowKey::kKey},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, as every row shares the one EXPECT_EQ below.
    SCOPED_TRACE(testing::Message() << SDL_GetKeyName(c.key) << " mod " << c.mod
                                    << (c.repeat ? " repeated" : ""));
    EXPECT_EQ(classify_key(c.key, c.mod, c.repeat), c.meaning);
  }
}

TEST(KeyCharacter, AsciiOrZero) {
  EXPECT_EQ(key_character(SDLK_a), 'a');
  EXPECT_EQ(key_character(SDLK_ESCAPE), 0x1b);
  EXPECT_EQ(key_character(SDLK_RETURN), '\r');
  // SDL sets a high bit in the codes of keys without a character, so F9 lies far above 0x7f and
  // gives 0; SDLK_UNKNOWN is itself 0.
  EXPECT_EQ(key_character(SDLK_F9), 0);
  EXPECT_EQ(key_character(SDLK_UNKNOWN), 0);
}

}  // namespace
