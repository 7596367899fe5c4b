// The seam between the graphics operations and the devices that show or
// write the in-memory screen. The operations draw into the screen and tell
// the open device; a device never draws by itself. A device is handed what
// it needs as it starts, gives its failures back as reasons for the library
// to print, and leaves the process only through end_run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "graphics/end_run.h"  // the one way out, for devices and operations alike
#include "graphics/graph_codes.h"
#include "graphics/screen.h"
#include "graphics/surface_source.h"
#include "graphics/tty/abortable.h"
#include "presence.h"
#include "screen_size.h"

class Device : public Abortable {
 public:
  virtual ~Device() = default;
  // After clearviewport and fillpoly change the screen (the rows fillpoly
  // holds back change it when they are drawn, together): a live device
  // updates its view.
  // False, with the reason in *err, where the picture can no longer be
  // completed: the operation ends the run with it.
  virtual bool changed(const Screen& /*screen*/, std::string* /*err*/) { return true; }
  // Before changed(), the operation itself, for a device that draws the
  // picture anew from the operations (a vector file) rather than take the
  // finished screen; the others ignore them. clearviewport painted the
  // viewport in the back colour.
  virtual void cleared(const Viewport&, uint8_t /*back_colour*/) {}
  // fillpoly filled the polygon of n (x, y) pairs, relative to the
  // viewport's top left, in the fill style and outlined it in the outline
  // colour, clipped to the viewport.
  virtual void filled(const Viewport&, size_t /*n*/, const int16_t* /*points*/,
                      const FillStyle&, uint8_t /*outline_colour*/) {}
  // Whether filled() is to be told of every polygon, as a device that keeps
  // them is: for the others the polygons of fillpolys are laid out on many
  // threads and never seen one by one.
  virtual bool keeps_polygons() const { return false; }
  // The same from fillpoly_exact, with the n (x, y) pairs where the points
  // lay before rounding, relative to the viewport as they are.
  virtual void filled_exact(const Viewport& viewport, size_t n, const int16_t* points,
                            const double* /*exact*/, const FillStyle& style,
                            uint8_t outline_colour) {
    filled(viewport, n, points, style, outline_colour);
  }
  // The same for `count` polygons of n points each, the i-th laid out by
  // lay_out(i, points), which may be called on several threads at once: a
  // device that keeps polygons may keep them all at once, and gives back
  // their points, count * 2n coordinates one polygon after another, valid
  // while it is open; the others, and one that did not, give nullptr and
  // are told of each in turn.
  using LayOut = std::function<void(size_t i, int16_t* points)>;
  virtual const int16_t* filled_many(const Viewport&, size_t /*count*/, size_t /*n*/,
                                     const LayOut&, const FillStyle&, uint8_t /*outline_colour*/) {
    return nullptr;
  }
  // One key, or -1 at once where nothing can give one.
  virtual int wait_key(const Screen& screen) = 0;
  // Gives the display back, delivering the picture where the device does;
  // false with the reason in *err where it could not be delivered.
  virtual bool close(const Screen& screen, std::string* err) = 0;
  // Gives the display back without any output, for a process that is ending.
  // Called from signal handlers, so only async-signal-safe calls; it may be
  // called again after it, or in the middle of close().
  void abort() noexcept override = 0;
};

// What a device is handed as it starts.
struct DeviceSetup {
  std::string argument;  // what followed the device's name and a colon, else ""
  const Screen& screen;  // what the device shows or writes, at its size; outlives it
  std::string title;     // for a screen shown in a window of its own
  GridShape grid = {};   // of the picture to be drawn, where the program told it
  // For a device that writes vectors: the visible outlines alone, black on
  // a white page, with no interior painted (zelto --lines).
  bool lines = false;
  // Where the program can draw the surface again for other views, else
  // nullptr; outlives the device.
  SurfaceSource* source = nullptr;
  // The screen the program would be given for the grid with its columns
  // and rows exchanged: the one a view from a side a quarter turn from the
  // picture's is laid out on.
  ScreenSize crosswise = {};
  // The screen's size where ZELTO_SIZE names it, which every view is then
  // laid out on; else 0 wide.
  ScreenSize named = {};
  // For a device that writes vectors: the vertices where fillpoly_exact
  // says they lay before rounding, not at whole pixels (zelto --smooth).
  bool smooth = false;
};

// Starts a device. On failure returns nullptr with the code in *code (-2
// when the device can not start here) and, where there is something to say
// on standard error, the reason in *err.
using DeviceStart = std::unique_ptr<Device> (*)(const DeviceSetup& setup, int16_t* code,
                                                std::string* err);

// Whether what a device shows on is here, as presence.h judges it: true, or
// false with why in *err. Detection tries the devices that carry one, in
// the table's order, where it holds, and says each one's why where none does.
using PresenceCheck = bool (*)(const Surroundings& around, std::string* err);

// A device that detection never tries: only ZELTO_DEVICE names it.
constexpr PresenceCheck kOnlyWhenNamed = nullptr;

// A device whose start is exported, as zelto_NAME_device, by the module
// zelto-NAME.so: one that needs large libraries that other runs never use.
constexpr DeviceStart kInItsModule = nullptr;

struct DeviceEntry {
  const char* name;          // as ZELTO_DEVICE names it, before any colon
  int16_t driver;            // what initgraph gives back as the driver
  bool takes_path = false;   // named "NAME:PATH", with a PATH that is not empty
  PresenceCheck present = kOnlyWhenNamed;  // whether detection finds it here
  DeviceStart start = kInItsModule;
};

// Every device of this program.
std::span<const DeviceEntry> device_table();


// Starts the device of `entry`, from its module where it lives in one.
std::unique_ptr<Device> start_device(const DeviceEntry& entry, const DeviceSetup& setup,
                                     int16_t* code, std::string* err);
