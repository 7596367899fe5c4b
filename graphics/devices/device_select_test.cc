#include "device_select.h"

#include <gtest/gtest.h>
#include <ostream>

#include "graphics/graph_codes.h"

// A try as a failed check shows it: "png:p.png".
void PrintTo(const DeviceTry& attempt, std::ostream* out) {
  *out << (attempt.entry ? attempt.entry->name : "(no entry)") << ":" << attempt.argument;
}

namespace {

const Surroundings kNothing{};
const Surroundings kDisplay{.display = ":0", .term = "dumb", .has_terminal = true};
const Surroundings kTerminal{.term = "xterm", .has_terminal = true};
const Surroundings kBoth{.display = ":0", .term = "xterm", .has_terminal = true};

// The try of the device called `name` in `devices`, with `argument`.
DeviceTry tried(const char* name, std::string argument = "",
                std::span<const DeviceEntry> devices = device_table()) {
  for (const DeviceEntry& entry : devices)
    if (std::string_view(entry.name) == name)
      return {&entry, std::move(argument)};
  ADD_FAILURE() << "no device " << name << " in the table";
  return {};
}

const DeviceTry kWindow = tried("window");
const DeviceTry kTerm = tried("terminal");

TEST(ChooseDevice, DevicesAndSizes) {
  struct Case {
    const char* device;
    const char* size;
    Surroundings around;
    int16_t code;
    std::vector<DeviceTry> tries;
    int width;
    int height;
  };
  const Case cases[] = {
      // Detection: the window first, then the terminal, else nothing.
      {nullptr, nullptr, kBoth, 0, {kWindow, kTerm}, 640, 480},
      {"", "", kDisplay, 0, {kWindow}, 640, 480},
      {nullptr, nullptr, kTerminal, 0, {kTerm}, 640, 480},
      {nullptr, nullptr, kNothing, kGrNotDetected, {}, 640, 480},
      // A named device is tried whatever is around.
      {"window", nullptr, kNothing, 0, {kWindow}, 640, 480},
      {"terminal", nullptr, kDisplay, 0, {kTerm}, 640, 480},
      {"png:out.png", nullptr, kNothing, 0, {tried("png", "out.png")}, 640, 480},
      {"png:a:b/c d.png", nullptr, kBoth, 0, {tried("png", "a:b/c d.png")}, 640, 480},
      // Names that are no device.
      {"png:", nullptr, kBoth, kGrDeviceNotFound, {}, 640, 480},
      {"png", nullptr, kBoth, kGrDeviceNotFound, {}, 640, 480},
      {"plotter", nullptr, kBoth, kGrDeviceNotFound, {}, 640, 480},
      {"Window", nullptr, kBoth, kGrDeviceNotFound, {}, 640, 480},
      {"window:x", nullptr, kBoth, kGrDeviceNotFound, {}, 640, 480},
      {" window", nullptr, kBoth, kGrDeviceNotFound, {}, 640, 480},
      // Sizes, at and beyond both ends of the range.
      {"png:p", "320x200", kNothing, 0, {tried("png", "p")}, 320, 200},
      {"png:p", "8192X8192", kNothing, 0, {tried("png", "p")}, 8192, 8192},
      {"png:p", "0800x0600", kNothing, 0, {tried("png", "p")}, 800, 600},
      {"png:p", "319x200", kNothing, kGrInvalidMode, {tried("png", "p")}, 640, 480},
      {"png:p", "320x199", kNothing, kGrInvalidMode, {tried("png", "p")}, 640, 480},
      {"png:p", "8193x480", kNothing, kGrInvalidMode, {tried("png", "p")}, 640, 480},
      {"png:p", "640x8193", kNothing, kGrInvalidMode, {tried("png", "p")}, 640, 480},
      {"png:p", "99999999999999999999x480", kNothing, kGrInvalidMode, {tried("png", "p")}, 640, 480},
      // Malformed sizes.
      {"png:p", "640", kNothing, kGrInvalidMode, {tried("png", "p")}, 640, 480},
      {"png:p", "640x", kNothing, kGrInvalidMode, {tried("png", "p")}, 640, 480},
      {"png:p", "x480", kNothing, kGrInvalidMode, {tried("png", "p")}, 640, 480},
      {"png:p", "+640x480", kNothing, kGrInvalidMode, {tried("png", "p")}, 640, 480},
      {"png:p", "640x-480", kNothing, kGrInvalidMode, {tried("png", "p")}, 640, 480},
      {"png:p", "640 x480", kNothing, kGrInvalidMode, {tried("png", "p")}, 640, 480},
      {"png:p", "640x480 ", kNothing, kGrInvalidMode, {tried("png", "p")}, 640, 480},
      {"png:p", "640x480x2", kNothing, kGrInvalidMode, {tried("png", "p")}, 640, 480},
      {"png:p", "640*480", kNothing, kGrInvalidMode, {tried("png", "p")}, 640, 480},
      // The name is settled before the size, the size before detection.
      {"plotter", "1x1", kBoth, kGrDeviceNotFound, {}, 640, 480},
      {nullptr, "1x1", kNothing, kGrInvalidMode, {}, 640, 480},
      {nullptr, "1024x768", kNothing, kGrNotDetected, {}, 1024, 768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.device ? c.device : "(unset)") + " / " +
                 (c.size ? c.size : "(unset)"));
    DeviceChoice choice = choose_device(c.device, c.size, c.around);
    EXPECT_EQ(choice.code, c.code);
    EXPECT_EQ(choice.tries, c.tries);
    EXPECT_EQ(choice.width, c.width);
    EXPECT_EQ(choice.height, c.height);
  }
}

// What the table says is all that choosing needs: which names take a path,
// and where and in what order detection tries each device: by the presence
// check each entry carries, whose reasons make detection's line where none
// holds.
TEST(ChooseDevice, TheTableSaysWhatANameTakesAndTheDetectionOrder) {
  const PresenceCheck never_here = [](const Surroundings&, std::string* err) {
    *err = "the plotter is unplugged";
    return false;
  };
  const DeviceEntry devices[] = {
      {.name = "svg", .driver = 4, .takes_path = true},
      {.name = "terminal", .driver = 2, .present = terminal_present},
      {.name = "plotter", .driver = 6, .present = never_here},
      {.name = "window", .driver = 1, .present = display_present},
      {.name = "svgz", .driver = 5, .takes_path = true},
  };
  const auto in_table = [&](const char* name, std::string argument = "") {
    return tried(name, std::move(argument), devices);
  };
  struct Case {
    const char* device;
    Surroundings around;
    int16_t code;
    std::vector<DeviceTry> tries;
    std::string reason;
  };
  const Case cases[] = {
      {"svg:a.svg", kNothing, 0, {in_table("svg", "a.svg")}, ""},
      {"svg::", kNothing, 0, {in_table("svg", ":")}, ""},
      {"svgz:b", kNothing, 0, {in_table("svgz", "b")}, ""},  // not taken for svg with "z:b"
      {"svg:", kBoth, kGrDeviceNotFound, {}, ""},
      {"svg", kBoth, kGrDeviceNotFound, {}, ""},
      {"svgpath", kBoth, kGrDeviceNotFound, {}, ""},
      {"terminal:x", kBoth, kGrDeviceNotFound, {}, ""},
      {"png:p.png", kBoth, kGrDeviceNotFound, {}, ""},  // not in this table
      {"window", kNothing, 0, {in_table("window")}, ""},
      {"plotter", kNothing, 0, {in_table("plotter")}, ""},  // named, tried whatever its check says
      // Detection in the table's order, where the entry's check holds; a
      // device without a check, never.
      {nullptr, kBoth, 0, {in_table("terminal"), in_table("window")}, ""},
      {nullptr, kDisplay, 0, {in_table("window")}, ""},
      {nullptr, kNothing, kGrNotDetected, {},
       "no device found: there is no controlling terminal, and the plotter is unplugged, and no "
       "display is named (DISPLAY and WAYLAND_DISPLAY are not set)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device ? c.device : "(unset)");
    DeviceChoice choice = choose_device(c.device, nullptr, c.around, {}, devices);
    EXPECT_EQ(choice.code, c.code);
    EXPECT_EQ(choice.tries, c.tries);
    if (!c.reason.empty()) {
      EXPECT_EQ(choice.reason, c.reason);
    }
    // The check that a --device option gets before the grid is read.
    if (c.device) {
      EXPECT_EQ(names_a_device(c.device, devices), c.code != kGrDeviceNotFound);
    }
  }
}

// The devices whose picture goes to a file, never to be seen closer, as
// the program's own table has them.
TEST(ChooseDevice, FileDevicesAreThoseNamedWithAPath) {
  const std::pair<const char*, bool> cases[] = {
      {"png:p.png", true}, {"svg:a.svg", true}, {"pdf:b.pdf", true}, {"window", false},
      {"terminal", false}, {"png", false},      {"plotter:x", false},
  };
  for (const auto& [name, file] : cases)
    EXPECT_EQ(names_a_file_device(name), file) << name;
}

// The check that a --size option gets before the grid is read: the sizes
// that ZELTO_SIZE takes.
TEST(ChooseDevice, ScreenSizeNamed) {
  EXPECT_EQ(screen_size_named("320x200"), (ScreenSize{320, 200}));
  EXPECT_EQ(screen_size_named("8192X8192"), (ScreenSize{8192, 8192}));
  for (const char* text : {"319x200", "320x199", "8193x600", "800", "x600", "800x", "800x600x2",
                           "-800x600", " 800x600", "800x 600", ""})
    EXPECT_EQ(screen_size_named(text), std::nullopt) << text;
  EXPECT_EQ(screen_sizes_taken(), "WxH, from 320x200 to 8192x8192");
}

// A view from a side a quarter turn away lays the grid out with its columns
// and rows exchanged, on the screen that grid would be given, unless the
// size is named, which holds for every side.
TEST(ChooseDevice, TheCrosswiseScreenIsTheExchangedGridsOwn) {
  struct Case {
    const char* size;
    GridShape grid;
    ScreenSize screen, crosswise;
  };
  const Case cases[] = {
      {nullptr, {403, 344}, {920, 690}, {1076, 807}},
      {nullptr, {344, 403}, {1076, 807}, {920, 690}},
      {nullptr, {1000, 1000}, {2668, 2001}, {2668, 2001}},
      {nullptr, {300, 200}, {640, 480}, {804, 603}},  // 300 rows outgrow 640 x 480
      {nullptr, {}, {640, 480}, {640, 480}},
      {"800x600", {403, 344}, {800, 600}, {800, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.grid.columns) + " x " + std::to_string(c.grid.rows));
    DeviceChoice choice = choose_device("window", c.size, kBoth, c.grid);
    EXPECT_EQ((ScreenSize{choice.width, choice.height}), c.screen);
    EXPECT_EQ(choice.crosswise, c.crosswise);
    EXPECT_EQ(choice.crosswise, c.size ? c.screen : screen_size_for({c.grid.rows, c.grid.columns}));
  }
}

TEST(ChooseDevice, TheNameAskedForIsKeptForTheText) {
  EXPECT_EQ(choose_device("plotter", nullptr, kBoth).name, "plotter");
  EXPECT_EQ(choose_device("png:", nullptr, kBoth).name, "png:");
  EXPECT_EQ(choose_device("png:x.png", nullptr, kBoth).name, "png:x.png");
  EXPECT_EQ(choose_device(nullptr, nullptr, kBoth).name, "");
}

}  // namespace
