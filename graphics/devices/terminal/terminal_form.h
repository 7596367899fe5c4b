// The best form of picture a terminal can show, from what libchafa's
// terminal database knows of it.
#pragma once

#include <chafa.h>
#include <optional>
#include <string>

#include "terminal_query.h"

struct TerminalForm {
  ChafaPixelMode pixels = CHAFA_PIXEL_MODE_SYMBOLS;
  ChafaCanvasMode colours = CHAFA_CANVAS_MODE_FGBG;
  bool operator==(const TerminalForm&) const = default;
};

// Kitty graphics, else sixels, else coloured symbols; the colours of the
// symbols (and of a kitty picture's fallback) the richest the terminal has:
// direct colour, else 256, 16 or 8 indexed colours, else its own foreground
// and background only.
TerminalForm terminal_form(const ChafaTermInfo* info);

// The form once the terminal itself has been asked: where it answered, its
// answer decides the pictures (kitty graphics where it took the kitty
// query, else sixels where DA1 lists them, else symbols); where it answered
// nothing, the guess from the environment stands. The colours are the
// guess's. Inside a multiplexer (`multiplexed`) there are no kitty
// graphics, whatever the guess: it takes their APC strings for the
// window's title.
TerminalForm answered_form(const TerminalForm& guess, const TerminalReplies& replies,
                           bool multiplexed);

// Whether the program runs inside tmux or GNU screen: TMUX (nullptr where
// unset) set to something, or TERM naming screen* or tmux*.
bool inside_multiplexer(const char* tmux, const char* term);

// The terminal that an environment ("NAME=value" strings, nullptr-ended)
// describes: TERM and the variables terminals set of their own. The caller
// unrefs it.
ChafaTermInfo* detect_terminal(char** environment);

// Whether a picture can be drawn on the terminal here, else false with why
// in *err: there must be a controlling terminal, and TERM (nullptr where
// unset) must name one that takes escape sequences, which "dumb" does not.
bool terminal_usable(bool has_terminal, const char* term, std::string* err);
