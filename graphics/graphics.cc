// The graphics operations over the program-wide graphics state: the screen
// and its viewport, the drawing and fill settings, the recorded code, and
// the device that shows the screen.
#include "graphics.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/reason.h"
#include "graphics/devices/device.h"
#include "graphics/devices/device_select.h"
#include "error_text.h"
#include "graphics/raster/raster.h"
#include "screen.h"
#include "graphics/tty/signals.h"
#include "graphics/raster/stacked_rows.h"
#include "graphics/tty/tty_keys.h"
#include "graphics/screen_memory.h"

namespace {

constexpr int16_t kMaxColour = 15;
// Linux's limit on one string of the environment, its NUL included.
constexpr size_t kLongestEnvironmentString = 131072;

struct Graphics {
  std::unique_ptr<Screen> screen;  // open while there is one
  std::unique_ptr<Device> device;
  Viewport viewport;
  uint8_t colour = kMaxColour;
  uint8_t back_colour = 0;
  FillStyle fill{};
  int16_t code = kGrOk;
  std::string device_name;  // of the last initgraph, for the texts of -3 and -4
  std::string title = "zelto";  // for a device that shows the screen in a window
  GridShape grid;  // of the picture to come, for the choice of mode
  SurfaceSource* source = nullptr;  // what draws it again for a device's views
  bool lines = false;  // vectors as outlines alone
  bool smooth = false;  // vectors at the points before rounding
  // Row polygons that fillpoly has taken but not yet drawn: they are drawn
  // together, nearest first, before anything looks at the screen or draws
  // anything else on it.
  StackedRows held;
  // Every pixel of the screen is still the 0 it was made with: clearing it
  // all to 0 then changes nothing, and is not done again.
  bool blank = false;
  // The screen was blank when the rows held began: the stack need not
  // write the 0s it paints.
  bool held_on_blank = false;
};

Graphics g;

// True with a screen open; else records -1, as for any operation that needs one.
bool open_or_record() {
  if (g.screen)
    return true;
  g.code = kGrNotInstalled;
  return false;
}

// Lets the device see the screen changed; one that can no longer complete
// the picture ends the run with why.
void tell_changed(const Screen& screen) {
  std::string why;
  if (!g.device->changed(screen, &why))
    end_run(why);
}

// Draws the rows held, and lets the device see them.
void draw_held() {
  if (g.held.empty())
    return;
  g.held.draw(*g.screen, 0, g.held_on_blank ? std::optional<uint8_t>(0) : std::nullopt);
  tell_changed(*g.screen);
}

void fail(int16_t* graphdriver, int16_t code) {
  g.code = code;
  if (graphdriver)
    *graphdriver = code;
}

}  // namespace

const Screen* graph_screen() {
  if (g.screen)
    draw_held();
  return g.screen.get();
}

bool graph_names_device(const std::string& name) { return names_a_device(name); }

bool graph_names_file_device(const std::string& name) { return names_a_file_device(name); }

std::string graph_device_names() { return device_names(); }

bool graph_names_screen_size(const std::string& size) {
  return screen_size_named(size).has_value();
}

std::string graph_screen_sizes() { return screen_sizes_taken(); }

void graph_set_title(const char* title) { g.title = title ? title : ""; }

void graph_set_grid(int columns, int rows) { g.grid = {columns, rows}; }

void graph_set_source(SurfaceSource* source) { g.source = source; }
void graph_set_lines(bool lines) { g.lines = lines; }
void graph_set_smooth(bool smooth) { g.smooth = smooth; }

namespace {

// The session on the screen and device that started, in the settings a
// new session starts with.
void open_session(std::unique_ptr<Screen> screen, std::unique_ptr<Device> device,
                  const DeviceEntry& entry) {
  g.viewport = {0, 0, screen->width - 1, screen->height - 1};
  g.screen = std::move(screen);
  g.device = std::move(device);
  guard_device(g.device.get());
  if (g.device_name.empty())
    g.device_name = entry.name;
  g.colour = static_cast<uint8_t>(kMaxColour);
  g.back_colour = 0;
  std::fill(std::begin(g.fill.pattern), std::end(g.fill.pattern), 0xFF);
  g.fill.fill_colour = static_cast<uint8_t>(kMaxColour);
  g.fill.back_colour = g.back_colour;
  g.code = kGrOk;
  g.blank = true;
}

}  // namespace

// Every driver number asks for detection, so ZELTO_DEVICE alone chooses the
// device; the directory is not used, there being no driver files.
void initgraph(int16_t* graphdriver, int16_t* graphmode, const char*) {
  if (g.screen) {
    // Opening again closes the open screen first, as closegraph would; a
    // picture that can not be delivered ends this attempt with its code.
    closegraph();
    if (g.code != kGrOk)
      return fail(graphdriver, g.code);
  }

  DeviceChoice choice =
      choose_device(std::getenv("ZELTO_DEVICE"), std::getenv("ZELTO_SIZE"), look_around(), g.grid);
  g.device_name = choice.name;
  if (choice.code != kGrOk) {
    if (!choice.reason.empty())
      say_reason(choice.reason);
    return fail(graphdriver, choice.code);
  }

  // Made before the device starts, which may keep it in view.
  std::unique_ptr<Screen> screen;
  try {
    screen = std::make_unique<Screen>(Screen{
        choice.width, choice.height,
        new_screen_pixels(static_cast<size_t>(choice.width) * choice.height)});
  } catch (const std::bad_alloc&) {
    return fail(graphdriver, kGrNoLoadMemory);
  }

  int16_t code = kGrNotDetected;
  // Why each device tried did not start: said only when none does, so that
  // a run that falls back from the window to the terminal stays quiet.
  std::vector<std::string> refusals;
  for (const DeviceTry& attempt : choice.tries) {
    const DeviceEntry* entry = attempt.entry;
    code = kGrNotDetected;  // unless the device gives a code of its own
    std::string reason;
    std::unique_ptr<Device> device =
        start_device(*entry,
                     {attempt.argument, *screen, g.title, g.grid, g.lines, g.source,
                      choice.crosswise, choice.named, g.smooth},
                     &code, &reason);
    if (!device) {
      if (!reason.empty())
        refusals.push_back(std::move(reason));
      continue;
    }

    open_session(std::move(screen), std::move(device), *entry);
    if (graphdriver)
      *graphdriver = entry->driver;
    if (graphmode)
      *graphmode = 0;
    return;
  }
  for (const std::string& reason : refusals)
    say_reason(reason);
  fail(graphdriver, code);
}

int16_t graphresult() {
  int16_t code = g.code;
  g.code = kGrOk;
  return code;
}

const char* grapherrormsg(int16_t errorcode) {
  // One buffer that every call fills again, as the old interface has it: a
  // pointer kept from an earlier call reads the latest text, and is never
  // left pointing at memory given back. It holds the longest device name
  // the environment can carry (an environment string is at most 128 KiB);
  // only a longer one set by the program itself is cut.
  static char text[kLongestEnvironmentString + 64];
  // There are no font files, so the font texts name none.
  const std::string full = error_text(errorcode, g.device_name, "");
  const size_t length = std::min(full.size(), sizeof text - 1);
  std::memcpy(text, full.data(), length);
  text[length] = '\0';
  return text;
}

void clearviewport() {
  if (!open_or_record())
    return;
  draw_held();
  Screen& screen = *g.screen;
  const Viewport& v = g.viewport;
  const bool whole = v.left == 0 && v.top == 0 && v.right == screen.width - 1 &&
                     v.bottom == screen.height - 1;
  if (!(g.blank && whole && g.back_colour == 0)) {
    for (int y = v.top; y <= v.bottom; ++y) {
      auto row = screen.pixels.begin() + static_cast<ptrdiff_t>(y) * screen.width;
      std::fill(row + v.left, row + v.right + 1, g.back_colour);
    }
    g.blank = whole && g.back_colour == 0;
  }
  g.device->cleared(v, g.back_colour);
  tell_changed(screen);
}

// Without a screen there is no mode: 0, with -1 recorded.
int16_t getmaxx() { return open_or_record() ? static_cast<int16_t>(g.screen->width - 1) : 0; }
int16_t getmaxy() { return open_or_record() ? static_cast<int16_t>(g.screen->height - 1) : 0; }
int16_t getmaxcolor() { return open_or_record() ? kMaxColour : 0; }

void setfillpattern(const char* upattern, int16_t color) {
  if (!open_or_record())
    return;
  draw_held();
  if (!upattern || color < 0 || color > kMaxColour) {
    g.code = kGrError;
    return;
  }
  std::memcpy(g.fill.pattern, upattern, sizeof g.fill.pattern);
  g.fill.fill_colour = static_cast<uint8_t>(color);
}

namespace {

// The polygon drawn on the screen, the device told of it already.
void draw_points(size_t numpoints, const int16_t* polypoints) {
  // The viewer's rows are held, to be drawn together front to back: a run
  // of them costs their columns rather than their areas. Anything else is
  // drawn at once, after the rows before it.
  const StackedRows::Survey survey = StackedRows::survey(numpoints, polypoints);
  if (survey.holds) {
    if (!g.held.joins(g.viewport, g.fill, g.colour, numpoints))
      draw_held();
    const bool first = g.held.empty();
    if (g.held.push(g.viewport, g.fill, g.colour, numpoints, polypoints, survey)) {
      if (first)
        g.held_on_blank = g.blank;
      g.blank = false;
      return;
    }
  }
  draw_held();
  g.blank = false;
  fill_polygon(*g.screen, g.viewport, numpoints, polypoints, g.fill, g.colour);
  tell_changed(*g.screen);
}

void fill_points(size_t numpoints, const int16_t* polypoints, const double* exact) {
  if (!open_or_record() || !polypoints)
    return;
  g.fill.back_colour = g.back_colour;
  // A vector device draws each polygon as it comes, in order.
  if (exact)
    g.device->filled_exact(g.viewport, numpoints, polypoints, exact, g.fill, g.colour);
  else
    g.device->filled(g.viewport, numpoints, polypoints, g.fill, g.colour);
  draw_points(numpoints, polypoints);
}

}  // namespace

void fillpoly(size_t numpoints, const int16_t* polypoints) {
  fill_points(numpoints, polypoints, nullptr);
}

void fillpoly_exact(size_t numpoints, const int16_t* polypoints, const double* exact) {
  fill_points(numpoints, polypoints, exact);
}

void fillpolys(size_t count, size_t numpoints,
               const std::function<void(size_t i, int16_t* points)>& lay_out) {
  if (!open_or_record() || count == 0)
    return;
  std::vector<int16_t> points(2 * numpoints);
  bool one_by_one = g.device->keeps_polygons();
  // A device that keeps the polygons takes them all at once where it can,
  // laid out on every core, and the rows are drawn from its copy of them.
  StackedRows::LayOut from = lay_out;
  bool told = false;
  if (one_by_one) {
    g.fill.back_colour = g.back_colour;
    if (const int16_t* kept =
            g.device->filled_many(g.viewport, count, numpoints, lay_out, g.fill, g.colour)) {
      from = [kept, numpoints](size_t i, int16_t* p) {
        std::copy_n(kept + 2 * numpoints * i, 2 * numpoints, p);
      };
      told = true;
      one_by_one = false;
    }
  }
  for (size_t i = 0; i < count;) {
    if (!one_by_one) {
      // As many as join the rows held, taken together; the first that does
      // not goes through fillpoly's way, which draws what is held first.
      g.fill.back_colour = g.back_colour;
      const bool first = g.held.empty();
      const size_t took = g.held.push_many(g.viewport, g.fill, g.colour, count - i, numpoints,
                                           [&](size_t k, int16_t* p) { from(i + k, p); });
      if (took > 0) {
        if (first)
          g.held_on_blank = g.blank;
        g.blank = false;
        i += took;
        continue;
      }
    }
    from(i, points.data());
    if (told)
      draw_points(numpoints, points.data());
    else
      fill_points(numpoints, points.data(), nullptr);
    ++i;
  }
}

void closegraph() {
  if (!g.screen)
    return;
  draw_held();
  // Still guarded while the device delivers, so that a signal meanwhile
  // aborts it rather than leave a partial picture.
  std::string undelivered;
  const bool delivered = g.device->close(*g.screen, &undelivered);
  unguard_device();
  g.device.reset();
  g.screen.reset();
  if (!delivered) {
    say_reason(undelivered);
    g.code = kGrIoError;
  }
}

int graph_getkey() {
  if (g.screen) {
    draw_held();
    return g.device->wait_key(*g.screen);
  }
  return read_terminal_key();
}

void graph_abort() {
  if (!g.screen)
    return;
  g.held.drop();
  g.device->abort();
  unguard_device();
  g.device.reset();
  g.screen.reset();
}

void end_run(std::string_view reason) {
  // Out of the signals' reach before anything is destroyed, here or by the
  // exit, so that a signal meanwhile finds nothing to call into.
  graph_abort();
  say_reason(reason);
  std::exit(1);
}
