/*
 * Settles which devices to try and on what screen size, starting none of them. choose_device
 * resolves a given name through named_device or else runs the entries' presence checks, then
 * settles the size, and reports an empty list of tries last. Failures come back as a code and a
 * reason in the result. The single checks on names and sizes use the same parsing, so they agree
 * with choose_device.
 */
#include "device_select.h"

#include <optional>
#include <string_view>

namespace {

constexpr int kSmallestWidth = 320;
constexpr int kSmallestHeight = 200;

bool set(const char* s) { return s && *s; }

// A side of "WxH": decimal digits only, with its range; nullopt otherwise.
std::optional<int> side(std::string_view digits, int least) {
  if (digits.empty())
    return std::nullopt;
  // Leading zeros are harmless: "0800" passes through 0, 8, 80 and 800.
  long value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9')
      return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > kLargestScreenSide)  // stops long strings from overflowing
      return std::nullopt;
  }
  // The lower bound has to wait for the last digit, since "640" passes through 6 and 64 on its
  // way.
  if (value < least)
    return std::nullopt;
  return static_cast<int>(value);
}

// The device that `name` (all of ZELTO_DEVICE) names, with its argument.
std::optional<DeviceTry> named_device(std::string_view name, std::span<const DeviceEntry> devices) {
  // The result points into `devices`, so the table must outlive it.
  for (const DeviceEntry& entry : devices) {
    std::string_view own = entry.name;
    if (!entry.takes_path && name == own)
      return DeviceTry{&entry, ""};
    // Something must follow the colon: "png:" has 4 characters, not more than 3 + 1, and fails.
    // The length test also keeps the index below in range, and the colon test keeps "svgz:b" from
    // matching "svg".
    if (entry.takes_path && name.size() > own.size() + 1 && name.starts_with(own) &&
        name[own.size()] == ':')
      return DeviceTry{&entry, std::string(name.substr(own.size() + 1))};
  }
  return std::nullopt;
}

}  // namespace

std::string device_names(std::span<const DeviceEntry> devices) {
  std::string names;
  for (const DeviceEntry& entry : devices) {
    if (!names.empty())
      names += ", ";
    names += entry.name;
    if (entry.takes_path)
      names += ":PATH";
  }
  return names;
}

bool names_a_device(std::string_view name, std::span<const DeviceEntry> devices) {
  return named_device(name, devices).has_value();
}

bool names_a_file_device(std::string_view name, std::span<const DeviceEntry> devices) {
  const std::optional<DeviceTry> named = named_device(name, devices);
  return named && named->entry->takes_path;
}

std::optional<ScreenSize> screen_size_named(std::string_view text) {
  size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos)
    return std::nullopt;
  std::optional<int> w = side(text.substr(0, x), kSmallestWidth);
  // A second x stays in this part, so "640x480x2" hands "480x2" to side, which refuses it; "640x"
  // hands it an empty text, refused too.
  std::optional<int> h = side(text.substr(x + 1), kSmallestHeight);
  if (!w || !h)
    return std::nullopt;
  return ScreenSize{*w, *h};
}

std::string screen_sizes_taken() {
  return "WxH, from " + std::to_string(kSmallestWidth) + "x" + std::to_string(kSmallestHeight) +
         " to " + std::to_string(kLargestScreenSide) + "x" + std::to_string(kLargestScreenSide);
}

DeviceChoice choose_device(const char* device, const char* size, const Surroundings& around,
                           GridShape grid, std::span<const DeviceEntry> devices) {
  DeviceChoice choice;
  std::string none_here;  // why detection found no device, one after another
  if (set(device)) {
    choice.name = device;
    std::optional<DeviceTry> named = named_device(choice.name, devices);
    if (!named) {
      choice.code = kGrDeviceNotFound;
      choice.reason = "no device is called ZELTO_DEVICE=" + choice.name + "; the devices are " +
                      device_names(devices);
      return choice;
    }
    // A named device is the only try, and its presence check is not asked.
    choice.tries.push_back(*named);
  } else {
    for (const DeviceEntry& entry : devices) {
      if (entry.present == kOnlyWhenNamed)
        continue;
      std::string why;
      if (entry.present(around, &why)) {
        choice.tries.push_back({&entry, ""});
        continue;
      }
      if (!none_here.empty())
        none_here += ", and ";
      none_here += why;
    }
  }

  if (set(size)) {
    std::optional<ScreenSize> named = screen_size_named(size);
    if (!named) {
      choice.code = kGrInvalidMode;
      choice.reason = std::string("ZELTO_SIZE=") + size + " is not a screen size: give " +
                      screen_sizes_taken();
      return choice;
    }
    choice.width = named->width;
    choice.height = named->height;
    choice.crosswise = *named;
    choice.named = *named;
  } else {
    ScreenSize fits = screen_size_for(grid);
    choice.width = fits.width;
    choice.height = fits.height;
    choice.crosswise = screen_size_for({grid.rows, grid.columns});
  }

  // Only detection can get here without a try, as a name either gave one or returned above. The
  // size is already filled in by then.
  if (choice.tries.empty()) {
    choice.code = kGrNotDetected;
    choice.reason = "no device found: " + none_here;
  }
  return choice;
}
