#include "terminal_title.h"

#include <glib.h>

namespace {

// Whether the character `c` acts on a terminal rather than shows: the C0
// controls, DEL, and the C1 controls (U+0080 to U+009F), among them ST, CSI,
// OSC and DCS, which a terminal reading UTF-8 takes as such.
bool is_control(gunichar c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::string title_sequence(std::string_view text) {
  std::string sequence = "\x1b]2;";
  size_t i = 0;
  while (i < text.size()) {
    gunichar c = g_utf8_get_char_validated(text.data() + i, static_cast<gssize>(text.size() - i));
    // A byte that starts no whole, valid character is a control of its own
    // to a terminal of 8-bit controls (0x80 to 0x9F), or may join what
    // follows it into one: it goes as '?' by itself.
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      sequence += '?';
      ++i;
      continue;
    }
    size_t length = static_cast<size_t>(g_utf8_next_char(text.data() + i) - (text.data() + i));
    if (is_control(c))
      sequence += '?';
    else
      sequence.append(text, i, length);
    i += length;
  }
  sequence += '\a';
  return sequence;
}

std::string grab_title(std::string_view title, const std::optional<std::string>& saved,
                       std::string_view reason) {
  std::string text(title);
  if (saved)
    text += " - saved " + *saved;
  else
    text += " - grab failed: " + std::string(reason);
  return text;
}
