#include "terminal_title.h"

std::string title_sequence(std::string_view text) {
  std::string sequence = "\x1b]2;";
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    sequence += byte < 0x20 || byte == 0x7F ? '?' : c;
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
