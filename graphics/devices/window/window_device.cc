#include "window_device.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <vector>

#include "graphics/devices/presence.h"
#include "graphics/devices/shared/grab_file.h"
#include "graphics/devices/shared/turned_screen.h"
#include "graphics/devices/shared/frame_worker.h"
#include "graphics/devices/shared/view_dial.h"
#include "graphics/devices/shared/view_drag.h"
#include "graphics/devices/shared/view_fit.h"
#include "graphics/devices/shared/view_zoom.h"
#include "graphics/tty/terminal_hold.h"
#include "graphics/tty/tty_watch.h"
#include "window_canvas.h"
#include "window_keys.h"
#include "window_x11.h"

namespace {

// While drawing, the window shows the picture growing at most this often.
constexpr Uint64 kDrawingFrameMs = 50;
// ... and at most once in this many times as long as showing it took.
constexpr Uint64 kDrawingShare = 5;

std::optional<std::string> video_drivers() {
  // Set by hand, SDL's own choice is the user's.
  if (const char* chosen = std::getenv("SDL_VIDEODRIVER"); chosen && *chosen)
    return chosen;
  // Only display servers that are named are tried: a driver for one that is
  // not (Wayland without WAYLAND_DISPLAY, the console's DRM) would complain
  // or take over the console.
  const Displays named = named_displays(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
  if (!named.any())
    return std::nullopt;
  return named.x11 && named.wayland ? "x11,wayland" : named.x11 ? "x11" : "wayland";
}

class WindowDevice : public Device {
 public:
  WindowDevice(SDL_Window* window, std::string title, SurfaceSource* source,
               ScreenSize crosswise, ScreenSize named)
      : window_(window), title_(std::move(title)), tty_event_(SDL_RegisterEvents(2)),
        frame_event_(tty_event_ + 1), source_(source), crosswise_(crosswise), named_(named) {
    x11_ = x11_watch(window_);
    if (source_) {
      side_ = source_->first_side();
      turn_ = source_->first_turn();
      height_ = source_->first_height();
      dial_ = dial_place(side_, turn_);
    }
  }
  ~WindowDevice() override { shut_down(); }

  bool changed(const Screen& screen, std::string* err) override {
    if (!window_)
      return true;
    if (take_closing()) {
      *err = "the window was closed before the picture was complete";
      return false;
    }
    // A big screen costs more to show: then it is shown less often, so that
    // showing it never takes more than a small share of the drawing.
    Uint64 now = SDL_GetTicks64();
    if (now - shown_at_ >= std::max(kDrawingFrameMs, kDrawingShare * present_cost_))
      present(screen);
    return true;
  }

  int wait_key(const Screen& screen) override {
    if (!window_)
      return -1;
    present(screen);
    watch_terminal();
    key_ = -1;
    waiting_ = true;
    while (waiting_) {
      SDL_Event e;
      if (!SDL_WaitEvent(&e))
        break;
      // Everything that has come is seen before the window is drawn again,
      // so that a drag or a spun wheel costs one picture, not one each.
      bool redraw = handle(e, screen);
      while (waiting_ && SDL_PollEvent(&e))
        redraw = handle(e, screen) || redraw;
      if (waiting_ && redraw)
        present(screen);
    }
    unwatch_terminal();
    return key_;
  }

  bool close(const Screen&, std::string*) override {
    shut_down();
    return true;
  }

  // The terminal is put back by the signal guard, which holds its settings
  // during a key wait, and the display server drops the window with the
  // process: nothing is left that could be given back safely from here.
  void abort() noexcept override {}

 private:
  // A window that can no longer show the picture: closed by the user (the
  // window manager's close, which SDL also turns into its quit), or
  // destroyed under the program.
  bool closes(const SDL_Event& e) const {
    return e.type == SDL_QUIT ||
           (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) ||
           destroyed(e);
  }
  bool destroyed(const SDL_Event& e) const { return x11_ && x11_destroyed(e, window_); }

  // One event of the wait; true where the window is to be drawn anew.
  bool handle(const SDL_Event& e, const Screen& screen) {
    if (e.type == frame_event_) {
      uint64_t generation = 0;
      if (worker_)
        if (std::optional<Screen> frame = worker_->take(generation)) {
          frame_ = std::move(frame);
          frame_view_ = asked_;
          return true;
        }
      return false;
    }
    if (e.type == tty_event_) {
      if (e.user.code >= 0) {
        key_ = e.user.code;
        waiting_ = false;
      } else {
        unwatch_terminal();  // hung up: the window alone is left
      }
    } else if (e.type == SDL_KEYDOWN) {
      switch (classify_key(e.key.keysym.sym, e.key.keysym.mod, e.key.repeat != 0)) {
        case WindowKey::kKey:
          key_ = key_character(e.key.keysym.sym);
          waiting_ = false;
          break;
        case WindowKey::kGrab:
          grab(screen);
          break;
        case WindowKey::kNone:
          break;
      }
    } else if (closes(e)) {
      gone_ = gone_ || destroyed(e);
      waiting_ = false;
    } else if (e.type == SDL_WINDOWEVENT) {
      return true;  // exposed, resized, shown again: drawn anew
    } else {
      return look(e, screen);
    }
    return false;
  }

  // The mouse: the wheel zooms about the pointer, a drag with the left
  // button pans, a double click shows the whole screen again. True where the
  // view changed.
  bool look(const SDL_Event& e, const Screen& screen) {
    const ViewRoom room = room_for(screen);
    Placement next = view_;
    const bool explores = explores_views(screen);
    if (explores && e.type == SDL_MOUSEWHEEL && (SDL_GetModState() & KMOD_SHIFT)) {
      int steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      if (steps == 0)
        steps = e.wheel.x;
      return lift(std::pow(kLiftStep, static_cast<float>(steps)));
    }
    if (explores && e.type == SDL_MOUSEMOTION && (e.motion.state & SDL_BUTTON_RMASK)) {
      // Across, the dial turns the view, resting on each side; up, higher
      // profiles.
      // A drag up or down alone leaves the turn as it is, a first
      // picture's turn of part of a degree among them.
      dial_ += e.motion.xrel;
      lift_drag_ += e.motion.yrel;
      const DialTurn dialled = dial_turn(dial_);
      bool changed = false;
      if (e.motion.xrel != 0 && (dialled.side != side_ || dialled.past != turn_)) {
        const ScreenSize before = side_screen(screen);
        side_ = dialled.side;
        turn_ = dialled.past;
        // Another screen for the turned grid: the whole of it, fitted.
        if (side_screen(screen) != before)
          fitted_ = true;
        changed = true;
      }
      if (lift_drag_ <= -kLiftPixels || lift_drag_ >= kLiftPixels) {
        const int notches = lift_drag_ / kLiftPixels;
        lift_drag_ -= notches * kLiftPixels;
        changed = lift(std::pow(kLiftNotch, static_cast<float>(-notches))) || changed;
      }
      if (changed)
        retitle();
      return changed;
    }
    if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_RIGHT) {
      lift_drag_ = 0;
      return false;
    }
    if (e.type == SDL_MOUSEWHEEL) {
      int steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      int x = 0, y = 0;
      SDL_GetMouseState(&x, &y);
      next = zoom(view_, steps, x, y, room);
    } else if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT &&
               e.button.clicks >= 2) {
      next = place(room.window_width, room.window_height, room.screen_width, room.screen_height);
      if (source_ && !first_view()) {
        side_ = source_->first_side();
        turn_ = source_->first_turn();
        dial_ = dial_place(side_, turn_);
        height_ = source_->first_height();
        view_ = place(room.window_width, room.window_height, screen.width, screen.height);
        fitted_ = true;
        retitle();
        return true;
      }
    } else if (e.type == SDL_MOUSEMOTION && (e.motion.state & SDL_BUTTON_LMASK)) {
      next = pan(view_, e.motion.xrel, e.motion.yrel, room);
    } else {
      return false;
    }
    if (next == view_)
      return false;
    view_ = next;
    fitted_ = view_ == place(room.window_width, room.window_height, room.screen_width,
                             room.screen_height);
    retitle();
    return true;
  }

  // Whether the view is the first picture's: its side, turn and height.
  bool first_view() const {
    return !source_ || (side_ == source_->first_side() && turn_ == source_->first_turn() &&
                        height_ == source_->first_height());
  }

  // Whether the program draws views of its own for this window.
  bool explores_views(const Screen& screen) {
    if (!source_)
      return false;
    if (!asked_whether_) {
      asked_whether_ = true;
      draws_views_ = source_->draws_views(screen.width, screen.height);
    }
    return draws_views_;
  }

  // The profiles' height times `factor`, within what --height takes.
  bool lift(float factor) {
    const float next = lifted(height_, factor);
    if (next == height_)
      return false;
    height_ = next;
    retitle();
    return true;
  }

  // The view the window wants drawn by the program, and on what size of
  // target: none while it shows the screen itself (the first side and
  // height, the screen fitted whole or no larger than the window shows
  // it). Zoomed in past that, the window's own pixels, the surface laid out
  // on a screen as large as the window shows it; else the whole of that
  // side's picture on its screen, magnified or averaged down as the screen
  // is.
  struct Wanted {
    SurfaceView view;
    int width, height;
    bool whole;
    bool operator==(const Wanted&) const = default;
  };
  std::optional<Wanted> wanted(const Screen& screen, int w, int h) {
    if (!explores_views(screen))
      return std::nullopt;
    const bool first = first_view();
    const ScreenSize side = side_screen(screen);
    // The whole screen fitted to the window, magnified or not, is the
    // screen's own picture: for the first view the screen itself, as it
    // was before the mouse moved; only closer views are drawn at the
    // window's resolution.
    if (fitted_ || view_.width <= side.width) {
      if (first)
        return std::nullopt;
      return Wanted{{side_, height_, side.width, side.height, 0, 0, 0, 0, turn_}, side.width,
                    side.height, true};
    }
    return Wanted{
        {side_, height_, view_.width, view_.height, -view_.left, -view_.top, 0, 0, turn_}, w, h,
        false};
  }

  // The screen the side now looked from is laid out on: the first
  // picture's, or, a quarter turn from its side, the one the program would
  // be given for the grid so turned (its columns and rows exchanged); from
  // between two sides, or from a side where the first picture is between
  // two, the one the program would be given for the turned grid it draws
  // (the named size where ZELTO_SIZE names one), as turned_screen has it.
  ScreenSize side_screen(const Screen& screen) const {
    const ScreenSize first{screen.width, screen.height};
    if (!source_)
      return first;
    return turned_screen(*source_, side_, turn_, {first, crosswise_, named_});
  }

  // The title says the view: its zoom, side and height.
  // Where only `changed` is asked, the title is left alone while the view
  // it names stays the same, so that a grab's name stays up.
  void retitle(bool changed = false) {
    if (!source_ || !window_)
      return;
    const std::string text = view_caption(
        screen_width_ > 0 ? static_cast<double>(view_.width) / screen_width_ : 1.0, side_, turn_,
        height_);
    if (changed && titled_view_ == text)
      return;
    titled_view_ = text;
    SDL_SetWindowTitle(window_, (title_ + text).c_str());
  }

  ViewRoom room_for(const Screen& screen) const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
      w = surface->w;
      h = surface->h;
    }
    const ScreenSize side = side_screen(screen);
    return {w, h, side.width, side.height};
  }

  // During drawing: whether the window has been closed, leaving the keys
  // queued for the wait, so that a key pressed while the picture grows ends
  // the wait once it is complete.
  bool take_closing() {
    SDL_PumpEvents();
    SDL_Event e;
    bool closing = false;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_SYSWMEVENT) > 0)
      if (closes(e)) {
        closing = true;
        gone_ = gone_ || destroyed(e);
      }
    return closing;
  }

  // The screen in the window as the view has it, black around it: the whole
  // screen fitted to the window until the mouse zooms in.
  void present(const Screen& screen) {
    if (gone_)
      return;
    Uint64 started = SDL_GetTicks64();
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface)
      return;
    int w = surface->w, h = surface->h;
    const ScreenSize side = side_screen(screen);
    const ViewRoom room{w, h, side.width, side.height};
    view_ = fitted_ ? place(w, h, side.width, side.height) : keep_over(view_, room);
    screen_width_ = side.width;
    // A turn onto another screen's shape fits the view only here.
    if (!titled_view_.empty())
      retitle(true);
    if (!paint_drawn(screen, w, h)) {
      // The screen itself, fitted whole where the view is of another
      // screen's shape, until its first frame comes.
      const bool own = side == ScreenSize{screen.width, screen.height};
      paint_view(screen, own ? view_ : place(w, h, screen.width, screen.height), w, h, canvas_);
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
      return;
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, canvas_.data(), w * 4,
                      surface->format->format, surface->pixels, surface->pitch);
    if (SDL_MUSTLOCK(surface))
      SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(window_);
    shown_at_ = SDL_GetTicks64();
    present_cost_ = shown_at_ - started;
  }

  // The view the program draws, where the window wants one: the newest
  // frame finished, the one wanted asked for where it is not that. False
  // where the screen itself is to be shown.
  bool paint_drawn(const Screen& screen, int w, int h) {
    const std::optional<Wanted> want = wanted(screen, w, h);
    if (!want) {
      shown_drawn_ = false;
      return false;
    }
    if (!worker_) {
      const Uint32 type = frame_event_;
      worker_ = std::make_unique<FrameWorker>(
          [source = source_](const SurfaceView& v, Screen& t, const std::atomic<uint64_t>& latest,
                             uint64_t generation) { return source->draw(v, t, latest, generation); },
          [type] {
            SDL_Event e{};
            e.type = type;
            SDL_PushEvent(&e);
          });
    }
    if (!(asked_ == *want) || !asked_once_) {
      asked_ = *want;
      asked_once_ = true;
      worker_->want(want->view, want->width, want->height);
    }
    if (!frame_) {
      shown_drawn_ = false;
      return false;  // the screen meanwhile
    }
    shown_drawn_ = true;
    if (frame_view_.whole) {
      // A whole frame of another screen's shape, from before a turn, fitted
      // as it is until the new one comes.
      const bool same = frame_->width == want->width && frame_->height == want->height;
      paint_view(*frame_, same ? view_ : place(w, h, frame_->width, frame_->height), w, h,
                 canvas_);
    } else {
      // The frame is the window's own pixels; an older one of another size
      // is shown from its top left until the new one comes.
      canvas_.assign(static_cast<size_t>(w) * h, 0xFF000000u);
      const int fw = std::min(w, frame_->width), fh = std::min(h, frame_->height);
      for (int y = 0; y < fh; ++y)
        for (int x = 0; x < fw; ++x)
          canvas_[static_cast<size_t>(y) * w + x] = 0xFF000000u | kPalette[frame_->at(x, y) & 15];
    }
    return true;
  }

  // Shift+Alt+F9: the screen to the first free zelto-NNN.png here, its name
  // (or why it failed) in the title, since nothing is written to the console
  // while the picture is shown.
  void grab(const Screen& screen) {
    std::string reason;
    // The whole screen, however closely it is looked at, while the view is
    // of the first side and height; else the frame of the view shown.
    const bool first = first_view();
    const Screen& shown = !first && shown_drawn_ && frame_ ? *frame_ : screen;
    std::optional<std::string> name = grab_screen(".", shown, &reason);
    std::string title = title_ + " - " + (name ? *name : "grab failed: " + reason);
    SDL_SetWindowTitle(window_, title.c_str());
  }

  // Keys typed on the terminal end the wait too, through an event of our own.
  void watch_terminal() {
    tty_ = open_controlling_tty();
    if (tty_ < 0)
      return;
    Uint32 type = tty_event_;
    watch_.emplace(tty_, [type](int key) {
      SDL_Event e{};
      e.type = type;
      e.user.code = key;
      SDL_PushEvent(&e);
    });
  }
  void unwatch_terminal() {
    watch_.reset();
    if (tty_ >= 0) {
      ::close(tty_);
      tty_ = -1;
    }
  }

  void shut_down() {
    worker_.reset();  // no frame is drawn on after the window
    unwatch_terminal();
    if (!window_)
      return;
    SDL_Window* window = window_;
    window_ = nullptr;
    // A lost connection leaves nothing to give back: the process is ending,
    // and the server has dropped its windows.
    if (x11_lost())
      return;
    SDL_DestroyWindow(window);
    SDL_Quit();
    x11_unguard();
  }

  SDL_Window* window_;
  const std::string title_;
  const Uint32 tty_event_;
  const Uint32 frame_event_;  // a frame the worker finished
  SurfaceSource* source_;
  const ScreenSize crosswise_;  // the screen of a view a quarter turn from the first side
  const ScreenSize named_;      // the size ZELTO_SIZE names, else 0 wide
  bool asked_whether_ = false, draws_views_ = false;
  Side side_ = Side::kSouth;
  double turn_ = 0;  // degrees on from side_ toward the next side
  float height_ = 1;
  int dial_ = 0;  // the right drags' dial, in pixels across (view_dial)
  int lift_drag_ = 0;
  int screen_width_ = 0;
  std::string titled_view_;  // the view the title names, once it names one
  std::unique_ptr<FrameWorker> worker_;
  Wanted asked_{};
  bool asked_once_ = false;
  std::optional<Screen> frame_;
  Wanted frame_view_{};
  bool shown_drawn_ = false;
  bool x11_ = false;
  bool gone_ = false;  // destroyed by someone else: nothing more to draw on
  Uint64 shown_at_ = 0;
  Uint64 present_cost_ = 0;  // how long the last showing took, in ms
  Placement view_;
  bool fitted_ = true;  // the whole screen, fitted to the window whatever its size
  std::vector<uint32_t> canvas_;
  int key_ = -1;          // what the wait gives back
  bool waiting_ = false;  // until a key, or the window is closed
  int tty_ = -1;
  std::optional<TtyWatch> watch_;
};

}  // namespace

std::unique_ptr<Device> start_window_device(const DeviceSetup& setup, int16_t* code,
                                            std::string* err) {
  const Screen& screen = setup.screen;
  *code = kGrNotDetected;
  std::optional<std::string> drivers = video_drivers();
  if (!drivers) {
    *err = "can not start the window device: no display is named (DISPLAY and "
             "WAYLAND_DISPLAY are not set)";
    return nullptr;
  }
  // The program's own signal guard gives the display back; SDL's would turn
  // Ctrl-C into a quit event that nothing reads while drawing.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers->c_str());
  // The picture is made at the window's size already: it goes to the window
  // as it is, with no texture of the graphics card's in between.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A picture left up for a long time lets the screen saver come.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  x11_guard();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    *err = std::string("can not start the window device: the display server could not be "
                         "reached: ") + SDL_GetError();
    x11_unguard();
    return nullptr;
  }

  // An ordinary top-level window, which window managers decorate.
  x11_know_decoration_hints();

  SDL_Rect desk{0, 0, screen.width, screen.height};
  if (SDL_GetDisplayUsableBounds(0, &desk) != 0) {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0)
      desk = {0, 0, mode.w, mode.h};
  }
  // The whole screen, magnified or reduced to what the desktop holds.
  Placement whole = place(desk.w, desk.h, screen.width, screen.height);
  int w = whole.width, h = whole.height;
  SDL_Window* window = SDL_CreateWindow(setup.title.c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(0),
                                        SDL_WINDOWPOS_CENTERED_DISPLAY(0), w, h,
                                        SDL_WINDOW_RESIZABLE);
  if (!window) {
    SDL_Quit();
    x11_unguard();
    return nullptr;
  }
  SDL_StopTextInput();  // keys, not text: no input method
  return std::make_unique<WindowDevice>(window, setup.title, setup.source, setup.crosswise,
                                        setup.named);
}
