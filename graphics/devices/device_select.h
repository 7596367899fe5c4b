// Which device initgraph starts, and on what size of screen, from the two
// environment variables that ask for them and from what this machine offers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device.h"
#include "screen_size.h"

// One device to try: the table's entry, which names and starts it, and the
// argument after the colon ("png:PATH" gives PATH; a device without a path
// has none). Two tries are the same when they try the same entry with the
// same argument.
struct DeviceTry {
  const DeviceEntry* entry = nullptr;
  std::string argument;
  bool operator==(const DeviceTry& other) const = default;
};

struct DeviceChoice {
  int16_t code = 0;  // 0, or the code that ends initgraph before any device starts
  std::string reason;  // with a code: what was asked or found, for standard error
  std::string name;  // the device asked for, as the -3 text quotes it
  std::vector<DeviceTry> tries;  // in order; the first that starts is the one
  int width = 640;
  int height = 480;
  // The screen chosen the same way for the grid with its columns and rows
  // exchanged (the named size where ZELTO_SIZE names one): where a view
  // sees the grid from a side a quarter turn away, its picture is laid out
  // on this.
  ScreenSize crosswise = {640, 480};
  ScreenSize named = {};  // the size ZELTO_SIZE names, else 0 wide
};

// ZELTO_DEVICE names one of `devices`: NAME, or NAME:PATH for one that
// takes a path. Unset (nullptr) or empty asks for detection: the devices of
// `devices` whose presence check holds in `around`, in their order.
// ZELTO_SIZE is "WxH" in decimal digits, each side in range; unset or empty
// gives the size that `grid` calls for (640 x 480 when it is not told). An unknown device name
// gives -3, then a bad size -10, then detection that finds nothing -2.
DeviceChoice choose_device(const char* device, const char* size, const Surroundings& around,
                           GridShape grid = {},
                           std::span<const DeviceEntry> devices = device_table());

// Whether `name` is what ZELTO_DEVICE may be: NAME or NAME:PATH of one of
// `devices`.
bool names_a_device(std::string_view name,
                    std::span<const DeviceEntry> devices = device_table());
// Whether `name` names a device that writes a file (NAME:PATH), whose
// picture is never seen closer.
bool names_a_file_device(std::string_view name,
                    std::span<const DeviceEntry> devices = device_table());

// "window, terminal, png:PATH, ...", as ZELTO_DEVICE names them.
std::string device_names(std::span<const DeviceEntry> devices = device_table());

// The screen size that ZELTO_SIZE's text "WxH" gives, in range; nullopt for
// any other text.
std::optional<ScreenSize> screen_size_named(std::string_view text);

// The sizes that are taken: "WxH, from 320x200 to 8192x8192".
std::string screen_sizes_taken();
