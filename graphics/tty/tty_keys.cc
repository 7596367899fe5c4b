#include "tty_keys.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include "terminal_hold.h"

namespace {

constexpr uint8_t kEsc = 0x1B;

// Longer than any sequence a terminal sends for one key, or as a short
// answer.
constexpr size_t kLongestKey = 256;

// The bytes of the UTF-8 character that `lead` starts; 1 for any other byte.
size_t character_length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF)
    return 2;
  if (lead >= 0xE0 && lead <= 0xEF)
    return 3;
  if (lead >= 0xF0 && lead <= 0xF4)
    return 4;
  return 1;
}

// A character is whole at its length, or where a byte is no continuation
// byte (that byte is then already taken, and ends the broken character).
KeyScan scan_character(std::span<const uint8_t> c) {
  if (c.size() >= character_length(c[0]))
    return KeyScan::kWhole;
  if (c.size() > 1 && (c.back() & 0xC0) != 0x80)
    return KeyScan::kWhole;
  return KeyScan::kMore;
}

// One byte, waiting at most `ms` (forever when negative): the byte, or -1.
int next_byte(int fd, int ms) {
  for (;;) {
    if (ms >= 0) {
      pollfd p{fd, POLLIN, 0};
      int ready = poll(&p, 1, ms);
      if (ready < 0 && errno == EINTR)
        continue;
      if (ready <= 0)
        return -1;
    }
    uint8_t byte;
    ssize_t n = read(fd, &byte, 1);
    if (n < 0 && errno == EINTR)
      continue;
    return n == 1 ? byte : -1;
  }
}

constexpr std::string_view kReportStart = "\x1b[<";

// One key's bytes, one at a time, so that a key typed after it stays unread.
std::string take_key(int fd) {
  uint8_t key[kLongestKey];
  int first = next_byte(fd, -1);
  if (first < 0)
    return {};
  key[0] = static_cast<uint8_t>(first);
  size_t n = 1;
  while (n < kLongestKey && scan_key({key, n}) == KeyScan::kMore) {
    const bool report = std::string_view(reinterpret_cast<const char*>(key), n).starts_with(kReportStart);
    int more = next_byte(fd, report ? kReportFollowMs : kKeyFollowMs);
    if (more < 0)
      break;
    key[n++] = static_cast<uint8_t>(more);
  }
  return std::string(reinterpret_cast<const char*>(key), n);
}

int first_byte(const std::string& key) {
  return key.empty() ? -1 : static_cast<uint8_t>(key[0]);
}

// An APC string is whole at its string terminator.
KeyScan scan_string(std::span<const uint8_t> bytes) {
  uint8_t last = bytes.back();
  if (bytes.size() > 2 && last == 0x07)
    return KeyScan::kWhole;
  if (bytes.size() > 3 && last == '\\' && bytes[bytes.size() - 2] == kEsc)
    return KeyScan::kWhole;
  return KeyScan::kMore;
}

// A decimal parameter of at most four digits at the front of `rest`, taken
// off it; -1 where there is none or it is longer.
int take_number(std::string_view& rest) {
  constexpr size_t kMostDigits = 4;
  size_t n = 0;
  int value = 0;
  while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') {
    if (n == kMostDigits)
      return -1;
    value = value * 10 + (rest[n++] - '0');
  }
  if (n == 0)
    return -1;
  rest.remove_prefix(n);
  return value;
}

// The modifier bits of a key's sequence, whose parameter is one more.
constexpr int kShiftBit = 1;
constexpr int kAltBit = 2;
constexpr int kLockBits = 64 | 128;  // Caps Lock, Num Lock

// Kitty's event types, after the modifiers and a colon.
constexpr int kPressed = 1;
constexpr int kHeld = 2;
constexpr int kLetGo = 3;

// Mouse report bits.
constexpr int kButtonBits = 3;
constexpr int kMouseShift = 4;
constexpr int kMouseAlt = 8;
constexpr int kMouseCtrl = 16;
constexpr int kMouseMoved = 32;
constexpr int kMouseWheel = 64;
constexpr int kMouseBeyond = 128;  // buttons 8 to 11: not ours

}  // namespace

bool is_mouse_key(std::string_view key) { return key.starts_with(kReportStart); }

std::optional<MouseReport> mouse_report(std::string_view key) {
  if (!is_mouse_key(key) || key.size() < kReportStart.size() + 6)
    return std::nullopt;
  const char end = key.back();
  if (end != 'M' && end != 'm')
    return std::nullopt;
  std::string_view rest = key.substr(kReportStart.size(), key.size() - kReportStart.size() - 1);
  const int b = take_number(rest);
  if (b < 0 || !rest.starts_with(';'))
    return std::nullopt;
  rest.remove_prefix(1);
  const int x = take_number(rest);
  if (x < 1 || !rest.starts_with(';'))
    return std::nullopt;
  rest.remove_prefix(1);
  const int y = take_number(rest);
  if (y < 1 || !rest.empty() || b >= kMouseBeyond)
    return std::nullopt;
  MouseReport report;
  const int low = b & kButtonBits;
  if (b & kMouseWheel)
    report.button = static_cast<MouseButton>(static_cast<int>(MouseButton::kWheelUp) + low);
  else
    report.button = static_cast<MouseButton>(low);
  report.pressed = end == 'M';
  report.moved = (b & kMouseMoved) != 0;
  report.shift = (b & kMouseShift) != 0;
  report.alt = (b & kMouseAlt) != 0;
  report.ctrl = (b & kMouseCtrl) != 0;
  report.column = x - 1;
  report.row = y - 1;
  return report;
}

PictureKey picture_key(std::string_view key) {
  constexpr std::string_view kF9With = "\x1b[20;";
  if (!key.starts_with(kF9With) || !key.ends_with('~'))
    return PictureKey::kEnd;
  std::string_view rest = key.substr(kF9With.size(), key.size() - kF9With.size() - 1);
  int modifiers = take_number(rest);
  int event = kPressed;
  if (rest.starts_with(':')) {
    rest.remove_prefix(1);
    event = take_number(rest);
  }
  if (!rest.empty() || modifiers < 1 || ((modifiers - 1) & ~kLockBits) != (kShiftBit | kAltBit))
    return PictureKey::kEnd;
  if (event == kPressed)
    return PictureKey::kGrab;
  return event == kHeld || event == kLetGo ? PictureKey::kNone : PictureKey::kEnd;
}

KeyScan scan_key(std::span<const uint8_t> bytes) {
  if (bytes[0] != kEsc)
    return scan_character(bytes);
  if (bytes.size() == 1)
    return KeyScan::kMore;
  if (bytes[1] == '[') {
    if (bytes.size() == 2)
      return KeyScan::kMore;
    uint8_t last = bytes.back();
    return last >= 0x20 && last <= 0x3F ? KeyScan::kMore : KeyScan::kWhole;
  }
  if (bytes[1] == 'O')
    return bytes.size() == 2 ? KeyScan::kMore : KeyScan::kWhole;
  if (bytes[1] == '_')
    return scan_string(bytes);
  return scan_character(bytes.subspan(1));
}

int read_key(int fd) {
  TerminalHold hold(fd);
  if (!hold.take())
    return -1;
  int key = first_byte(take_key(fd));
  hold.give_back();
  return key;
}

int read_raw_key(int fd) { return first_byte(take_key(fd)); }

std::string read_raw_key_bytes(int fd) { return take_key(fd); }

size_t first_key_length(std::span<const uint8_t> bytes) {
  for (size_t n = 1; n < bytes.size(); ++n)
    if (scan_key(bytes.first(n)) == KeyScan::kWhole)
      return n;
  return bytes.size();
}

int read_terminal_key() {
  int fd = open_controlling_tty();
  if (fd < 0)
    return -1;
  int key = read_key(fd);
  close(fd);
  return key;
}
