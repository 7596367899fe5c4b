#include "terminal_query.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <vector>
#include <unistd.h>

#include "graphics/tty/terminal_hold.h"

namespace {

constexpr char kEsc = '\x1b';
constexpr long kLargest = 1'000'000;

// The length of the DA1 answer ("ESC [ ?", numbers and semicolons, 'c')
// that starts `bytes`; 0 where none starts there or it is not whole yet.
// No key sends one.
size_t da1_length(std::string_view bytes) {
  if (!bytes.starts_with("\x1b[?"))
    return 0;
  size_t i = 3;
  while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';'))
    ++i;
  return i < bytes.size() && bytes[i] == 'c' ? i + 1 : 0;
}

// Whether the attribute list of a DA1 answer holds `wanted`.
bool lists(std::string_view answer, std::string_view wanted) {
  std::string_view list = answer.substr(3, answer.size() - 4);  // between '?' and 'c'
  while (!list.empty()) {
    size_t end = list.find(';');
    if (list.substr(0, end) == wanted)
      return true;
    if (end == std::string_view::npos)
      break;
    list.remove_prefix(end + 1);
  }
  return false;
}

// The length of the kitty graphics answer (an APC string "ESC _ G ... ;
// message", ended by ST or BEL) that starts `bytes`; 0 where none does.
size_t kitty_length(std::string_view bytes) {
  if (!bytes.starts_with("\x1b_G"))
    return 0;
  for (size_t i = 3; i < bytes.size(); ++i) {
    if (bytes[i] == '\a')
      return i + 1;
    if (bytes[i] == kEsc)
      return i + 1 < bytes.size() && bytes[i + 1] == '\\' ? i + 2 : 0;
  }
  return 0;
}

// The length of an XTSMGRAPHICS answer ("ESC [ ?", numbers and semicolons,
// 'S') that starts `bytes`; 0 where none does. No key sends one.
size_t graphics_attribute_length(std::string_view bytes) {
  if (!bytes.starts_with("\x1b[?"))
    return 0;
  size_t i = 3;
  while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';'))
    ++i;
  return i < bytes.size() && bytes[i] == 'S' ? i + 1 : 0;
}

// The numbers of an answer "ESC [ ? n ; n ; ... S" or "... c", in order;
// an empty one is 0, and one beyond kLargest is taken as kLargest, which
// is as good as no limit.
std::vector<long> answer_numbers(std::string_view answer) {
  std::vector<long> numbers;
  std::string_view list = answer.substr(3, answer.size() - 4);
  for (;;) {
    size_t end = list.find(';');
    std::string_view item = list.substr(0, end);
    long value = 0;
    for (char digit : item) {
      value = std::min(value * 10 + (digit - '0'), kLargest);
    }
    numbers.push_back(value);
    if (end == std::string_view::npos)
      break;
    list.remove_prefix(end + 1);
  }
  return numbers;
}

// Whether a kitty answer says that image 31 was taken.
bool kitty_ok(std::string_view answer) {
  size_t semicolon = answer.find(';');
  if (semicolon == std::string_view::npos)
    return false;
  std::string_view keys = answer.substr(3, semicolon - 3);
  std::string_view message = answer.substr(semicolon + 1);
  bool for_us = false;
  while (!keys.empty()) {
    size_t end = keys.find(',');
    for_us = for_us || keys.substr(0, end) == "i=31";
    if (end == std::string_view::npos)
      break;
    keys.remove_prefix(end + 1);
  }
  return for_us && message.starts_with("OK");
}

}  // namespace

TerminalReplies read_replies(std::string_view bytes) {
  TerminalReplies replies;
  size_t i = 0;
  while (i < bytes.size()) {
    std::string_view here = bytes.substr(i);
    if (size_t n = da1_length(here)) {
      replies.answered = true;
      replies.sixels = lists(here.substr(0, n), "4");
      i += n;
      // The terminal answers in order: what follows DA1 is typed by hand.
      replies.rest.append(bytes.substr(i));
      break;
    }
    if (size_t n = graphics_attribute_length(here)) {
      // Success (0) for the sixel item (2), with a width and a height.
      std::vector<long> numbers = answer_numbers(here.substr(0, n));
      if (numbers.size() == 4 && numbers[0] == 2 && numbers[1] == 0 && numbers[2] > 0 &&
          numbers[3] > 0) {
        replies.sixel_width = static_cast<int>(numbers[2]);
        replies.sixel_height = static_cast<int>(numbers[3]);
      }
      i += n;
      continue;
    }
    if (size_t n = kitty_length(here)) {
      replies.kitty = replies.kitty || kitty_ok(here.substr(0, n));
      i += n;
      continue;
    }
    replies.rest += bytes[i++];
  }
  return replies;
}

std::string graphics_query(bool kitty) {
  std::string query;
  if (kitty)
    query += kKittyQuery;
  query += kSixelLimitQuery;
  query += kDa1Query;
  return query;
}

bool is_terminal_reply(std::string_view key) {
  return !key.empty() && (da1_length(key) == key.size() || kitty_length(key) == key.size() ||
                          graphics_attribute_length(key) == key.size());
}

TerminalReplies ask_terminal(int fd, std::string_view query) {
  write_all(fd, query);
  using Clock = std::chrono::steady_clock;
  const Clock::time_point limit = Clock::now() + std::chrono::milliseconds(kQueryLimitMs);
  std::string got;
  TerminalReplies replies;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now());
    if (left.count() <= 0)
      break;
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready <= 0)
      break;
    char buffer[256];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    got.append(buffer, static_cast<size_t>(n));
    replies = read_replies(got);
    if (replies.answered)
      return replies;
  }
  return read_replies(got);
}
