/*
 * Chooses how pictures are drawn in two stages: a guess from the sequences libchafa knows for the
 * terminal, then a correction from the terminal's own replies. Pixel mode and colours are settled
 * separately, and the correction touches only the pixel mode. Two further checks tell whether
 * drawing is possible at all and whether a multiplexer stands between.
 */
#include "terminal_form.h"

#include <string_view>

#include "graphics/devices/presence.h"

namespace {

bool has(const ChafaTermInfo* info, ChafaTermSeq seq) {
  return chafa_term_info_have_seq(info, seq);
}

}  // namespace

TerminalForm terminal_form(const ChafaTermInfo* info) {
  TerminalForm form;
  if (has(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
    form.pixels = CHAFA_PIXEL_MODE_KITTY;
  else if (has(info, CHAFA_TERM_SEQ_BEGIN_SIXELS))
    form.pixels = CHAFA_PIXEL_MODE_SIXELS;

  // Richest first, since a terminal may have several of these; with none of them the struct's
  // default of foreground and background stays.
  if (has(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT))
    form.colours = CHAFA_CANVAS_MODE_TRUECOLOR;
  else if (has(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256))
    form.colours = CHAFA_CANVAS_MODE_INDEXED_256;
  else if (has(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_16))
    form.colours = CHAFA_CANVAS_MODE_INDEXED_16;
  else if (has(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_8))
    form.colours = CHAFA_CANVAS_MODE_INDEXED_8;
  return form;
}

TerminalForm answered_form(const TerminalForm& guess, const TerminalReplies& replies,
                           bool multiplexed) {
  TerminalForm form = guess;
  // Done before the early return, so that a kitty guess is dropped even when no answer comes.
  if (multiplexed && form.pixels == CHAFA_PIXEL_MODE_KITTY)
    form.pixels = CHAFA_PIXEL_MODE_SYMBOLS;
  if (!replies.answered)
    return form;
  // A kitty answer inside a multiplexer falls through to the sixel test rather than straight to
  // symbols.
  if (replies.kitty && !multiplexed)
    form.pixels = CHAFA_PIXEL_MODE_KITTY;
  else if (replies.sixels)
    form.pixels = CHAFA_PIXEL_MODE_SIXELS;
  else
    form.pixels = CHAFA_PIXEL_MODE_SYMBOLS;
  return form;
}

ChafaTermInfo* detect_terminal(char** environment) {
  return chafa_term_db_detect(chafa_term_db_get_default(), environment);
}

bool terminal_usable(bool has_terminal, const char* term, std::string* err) {
  switch (terminal_lack(has_terminal, term)) {
    case TerminalLack::kNone: return true;
    case TerminalLack::kNoTerminal: *err = "no controlling terminal"; break;
    case TerminalLack::kNoTerm: *err = "TERM is not set"; break;
    case TerminalLack::kDumb: *err = "TERM is dumb"; break;
  }
  return false;
}

bool inside_multiplexer(const char* tmux, const char* term) {
  if (tmux && *tmux)
    return true;
  // A string_view must not be built from a null pointer, so an unset TERM becomes an empty name,
  // which matches neither prefix.
  std::string_view name = term ? term : "";
  return name.starts_with("screen") || name.starts_with("tmux");
}
