#include "window_x11.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <cstring>

#include "graphics/end_run.h"

namespace {

Window g_window = 0;
bool g_lost = false;
bool g_guarded = false;
XErrorHandler g_errors_before = nullptr;
XIOErrorHandler g_io_errors_before = nullptr;

// There is no window to wait on any more, and nothing can be shown: the
// run ends (Xlib would end it anyway once this returns), and what the
// window device gives back on its way out makes no more X calls.
int connection_lost(Display*) {
  g_lost = true;
  end_run("the connection to the display server was lost");
}

// A destroyed window draws errors as it is drawn to, sent to and given
// back; they mean nothing more than that it is gone. Whatever else goes
// wrong is reported as Xlib does by default.
int x_error(Display* display, XErrorEvent* error) {
  if (g_window && error->resourceid == g_window)
    return 0;
  return g_errors_before ? g_errors_before(display, error) : 0;
}

// The X window that stands for `window` now: SDL makes a new one where it
// has to change what the window is drawn with.
Window x_window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return 0;
  return info.info.x11.window;
}

}  // namespace

void x11_guard() {
  if (g_guarded)
    return;
  g_guarded = true;
  g_lost = false;
  g_errors_before = XSetErrorHandler(x_error);
  g_io_errors_before = XSetIOErrorHandler(connection_lost);
}

void x11_know_decoration_hints() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0)
    return;
  // SDL keeps its own connection to itself; an atom lives as long as the
  // server does, so one made known on a connection of this function's own
  // stays known once it is closed (SDL's still open keeps the server from
  // starting afresh).
  Display* display = XOpenDisplay(nullptr);
  if (!display)
    return;
  XInternAtom(display, "_MOTIF_WM_HINTS", False);
  XCloseDisplay(display);
}

bool x11_watch(SDL_Window* window) {
  g_window = x_window(window);
  if (!g_window)
    return false;
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  return true;
}

bool x11_destroyed(const SDL_Event& e, SDL_Window* window) {
  if (e.type != SDL_SYSWMEVENT || !g_window || !e.syswm.msg ||
      e.syswm.msg->subsystem != SDL_SYSWM_X11)
    return false;
  const XEvent& x = e.syswm.msg->msg.x11.event;
  if (x.type != DestroyNotify)
    return false;
  // A window that SDL replaced with a new one is not the picture's end.
  return x.xdestroywindow.window == x_window(window);
}

bool x11_lost() { return g_lost; }

void x11_unguard() {
  if (!g_guarded)
    return;
  XSetErrorHandler(g_errors_before);
  XSetIOErrorHandler(g_io_errors_before);
  g_window = 0;
  g_guarded = false;
}
