/*
 * Decides which devices to try, and at what screen size, from a device setting, a size setting and
 * what the surroundings offer. The choice itself reads no environment: look_around gathers the
 * facts and choose_device works only from its arguments. A named device is the sole one tried,
 * while without a name the window comes before the terminal.
 */
#include "device_select.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <unistd.h>

#include "graph_codes.h"

namespace {

constexpr int kSmallestWidth = 320;
constexpr int kSmallestHeight = 200;

bool set(const char* s) { return s && *s; }

// A side of "WxH": decimal digits only, with its range; nullopt otherwise.
std::optional<int> side(std::string_view digits, int least) {
  if (digits.empty())
    return std::nullopt;
  long value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9')
      return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > kLargestScreenSide)  // stops long strings from overflowing
      return std::nullopt;
  }
  if (value < least)
    return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

DeviceChoice choose_device(const char* device, const char* size, const Surroundings& around) {
  DeviceChoice choice;
  if (set(device)) {
    std::string_view name = device;
    choice.name = name;
    if (name == "window" || name == "terminal") {
      choice.tries.push_back({std::string(name), ""});
    } else if (name.starts_with("png:") && name.size() > 4) {
      // "png:out.png" gives the argument "out.png"; a bare "png:" is 4 characters long and falls
      // through to the unknown device code.
      choice.tries.push_back({"png", std::string(name.substr(4))});
    } else {
      choice.code = kGrDeviceNotFound;
      return choice;
    }
  } else {
    if (around.display)
      choice.tries.push_back({"window", ""});
    if (around.terminal)
      choice.tries.push_back({"terminal", ""});
  }

  if (set(size)) {
    std::string_view text = size;
    size_t x = text.find_first_of("xX");
    std::optional<int> w, h;
    // The split is at the first x, so "320x200x2" leaves "200x2" for the height, which is refused
    // at its x; "319x200" fails on the width alone.
    if (x != std::string_view::npos) {
      w = side(text.substr(0, x), kSmallestWidth);
      h = side(text.substr(x + 1), kSmallestHeight);
    }
    if (!w || !h) {
      choice.code = kGrInvalidMode;
      return choice;
    }
    choice.width = *w;
    choice.height = *h;
  }

  // A bad size has returned by now, so its code takes precedence over finding no device.
  if (choice.tries.empty())
    choice.code = kGrNotDetected;
  return choice;
}

Surroundings surroundings_of(const char* display, const char* wayland, const char* term,
                             bool has_terminal) {
  Surroundings around;
  around.display = set(display) || set(wayland);
  around.terminal = has_terminal && set(term) && std::strcmp(term, "dumb") != 0;
  return around;
}

Surroundings look_around() {
  // Opening /dev/tty succeeds only with a controlling terminal, even when standard input and
  // output are redirected.
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0)
    close(fd);
  return surroundings_of(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                         std::getenv("TERM"), fd >= 0);
}
