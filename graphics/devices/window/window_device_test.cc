// The window device in process on SDL's dummy video driver, where no display
// server is needed and the test stands in for the user by pushing events.
#include "window_device.h"

#include <SDL2/SDL.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

#include "graphics/graphics.h"
#include "graphics/screen.h"

namespace {

const int16_t kTriangle[] = {10, 10, 100, 10, 50, 80};

// The signal guard's handler while the screen is open.
void (*g_guard)(int) = nullptr;

// Run at exit before the program's static objects, the open device among
// them, are destroyed: a handler still in place then would call into the
// device after that.
void check_unguarded_at_exit() {
  struct sigaction now {};
  sigaction(SIGTERM, nullptr, &now);
  if (now.sa_handler == g_guard) {
    std::fputs("the device is still in the signals' reach at exit\n", stderr);
    std::_Exit(2);
  }
}

class WindowOnDummy : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("ZELTO_DEVICE", "window", 1);
    unsetenv("ZELTO_SIZE");
    int16_t driver = 0, mode = 0;
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), kGrOk);
    EXPECT_EQ(driver, 1);
    clearviewport();
  }
  void TearDown() override {
    closegraph();
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("ZELTO_DEVICE");
  }
  static void push_key(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
};

TEST_F(WindowOnDummy, KeyPressedWhileDrawingEndsTheWaitOnceDrawn) {
  push_key(SDLK_LSHIFT);  // a modifier alone is no key
  fillpoly(3, kTriangle);
  push_key(SDLK_q);
  fillpoly(3, kTriangle);
  EXPECT_EQ(graph_getkey(), 'q');
  EXPECT_EQ(graph_screen()->at(50, 20), 15);
}

TEST_F(WindowOnDummy, ClosedWindowEndsTheWait) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  fillpoly(3, kTriangle);
  SDL_PushEvent(&e);
  EXPECT_EQ(graph_getkey(), -1);
}

TEST_F(WindowOnDummy, ClosedWhileDrawingEndsTheProgram) {
  EXPECT_EXIT(
      {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&e);
        fillpoly(3, kTriangle);
        std::exit(0);  // not reached
      },
      testing::ExitedWithCode(1), "the window was closed before the picture was complete");
}

// The run that the window ends is over before the exit destroys anything:
// a signal arriving meanwhile must find no device to call into.
TEST_F(WindowOnDummy, ClosedWhileDrawingTakesTheDeviceOutOfTheSignalsReachFirst) {
  EXPECT_EXIT(
      {
        struct sigaction guarded {};
        sigaction(SIGTERM, nullptr, &guarded);
        g_guard = guarded.sa_handler;
        std::atexit(check_unguarded_at_exit);
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
        fillpoly(3, kTriangle);
        std::exit(0);  // not reached
      },
      testing::ExitedWithCode(1), "^zelto: the window was closed before the picture was complete\n$");
}

}  // namespace
