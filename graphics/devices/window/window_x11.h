// The window's X connection where SDL runs on X11: a window destroyed under
// the program and a display server that goes away, which SDL does not
// report by itself.
#pragma once

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_video.h>

// Before SDL starts: puts the program's handlers in for X errors, so that
// SDL, which keeps the handler it finds and puts it back as it quits, hands
// its errors on to them until the very end. Errors about the watched window
// are ignored: they come only once it is destroyed, by someone else or by
// SDL with a message to it still on the way. A lost connection ends the
// run (end_run) with its reason.
void x11_guard();

// Once SDL has started on X11 and before it makes the window: lets the
// display server know the atom of the Motif window manager hints. SDL asks
// for a title bar and frame through those hints, but only where the atom is
// known already; where it is not (no window manager has made it known, as
// twm does not) SDL marks the window transient for the root window instead,
// and managers that honour that, twm among them, give it no title bar.
void x11_know_decoration_hints();

// Watches `window` if it is on X11, from now on with the raw X events as
// SDL_SYSWMEVENT. Returns whether it is.
bool x11_watch(SDL_Window* window);

// Whether `e` tells that `window`, the watched one, has been destroyed.
bool x11_destroyed(const SDL_Event& e, SDL_Window* window);

// Whether the connection has been lost, so that no more X calls may be made.
bool x11_lost();

// Once SDL has quit: the handlers from before x11_guard back.
void x11_unguard();
