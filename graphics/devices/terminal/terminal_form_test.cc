/*
 * Tests the choice of picture form from both ends: real environments go through libchafa's
 * detection, while hand-made terminal infos and replies reach the orders of preference directly.
 * The later tests are tables of cases run in a loop, covering the answered form, the multiplexer
 * check and the refusal messages. Their failure messages carry the inputs, since a loop alone
 * would not tell which case failed.
 */
#include "terminal_form.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The form libchafa's database gives for an environment of these settings.
TerminalForm form_for(std::vector<std::string> settings) {
  // The pointers lead into the strings of `settings`, which is taken by value and not changed
  // after this, so they hold until detection is done.
  std::vector<char*> env;
  for (std::string& s : settings)
    env.push_back(s.data());
  // The list has no count; this null is what ends it.
  env.push_back(nullptr);
  ChafaTermInfo* info = detect_terminal(env.data());
  TerminalForm form = terminal_form(info);
  // Detection hands over a reference, and the form is a plain copy, so the info can go before the
  // return.
  chafa_term_info_unref(info);
  return form;
}

struct FormCase {
  std::vector<std::string> env;
  TerminalForm form;
};

class Form : public ::testing::TestWithParam<FormCase> {};

TEST_P(Form, BestTheTerminalHas) {
  const FormCase& c = GetParam();
  // The first setting, TERM in each case, names the case on failure, so a case needs at least one
  // setting.
  EXPECT_EQ(form_for(c.env), c.form) << c.env[0];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Form,
    ::testing::Values(
        FormCase{{"TERM=xterm-kitty"}, {CHAFA_PIXEL_MODE_KITTY, CHAFA_CANVAS_MODE_TRUECOLOR}},
        FormCase{{"TERM=mlterm"}, {CHAFA_PIXEL_MODE_SIXELS, CHAFA_CANVAS_MODE_INDEXED_256}},
        FormCase{{"TERM=foot"}, {CHAFA_PIXEL_MODE_SIXELS, CHAFA_CANVAS_MODE_INDEXED_256}},
        FormCase{{"TERM=xterm-256color", "TERM_PROGRAM=WezTerm"},
                 {CHAFA_PIXEL_MODE_SIXELS, CHAFA_CANVAS_MODE_TRUECOLOR}},
        FormCase{{"TERM=xterm-256color"}, {CHAFA_PIXEL_MODE_SYMBOLS, CHAFA_CANVAS_MODE_TRUECOLOR}},
        FormCase{{"TERM=tmux-256color", "TMUX=/tmp/tmux-0/default,1,0"},
                 {CHAFA_PIXEL_MODE_SYMBOLS, CHAFA_CANVAS_MODE_INDEXED_256}},
        FormCase{{"TERM=linux"}, {CHAFA_PIXEL_MODE_SYMBOLS, CHAFA_CANVAS_MODE_INDEXED_16}}));

// A terminal info made by hand, sequence by sequence, for the orders of
// preference that no known terminal shows.
TEST(FormOrder, KittyBeforeSixelsAndColoursByRichness) {
  // The one info gains sequences step by step and loses none, so each check also shows that the
  // newer sequence wins over those already there.
  ChafaTermInfo* info = chafa_term_info_new();
  EXPECT_EQ(terminal_form(info), (TerminalForm{CHAFA_PIXEL_MODE_SYMBOLS, CHAFA_CANVAS_MODE_FGBG}));

  // Asserted rather than expected, because the checks below build on the sequence having been
  // accepted.
  ASSERT_GE(chafa_term_info_set_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_8, "\x1b[%1;%2m", nullptr), 0);
  EXPECT_EQ(terminal_form(info).colours, CHAFA_CANVAS_MODE_INDEXED_8);
  ASSERT_GE(chafa_term_info_set_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS, "\x1bP%1;%2;%3q", nullptr), 0);
  EXPECT_EQ(terminal_form(info).pixels, CHAFA_PIXEL_MODE_SIXELS);
  // Sixels are still set here, so getting kitty shows the preference and not just the only choice
  // left.
  ASSERT_GE(chafa_term_info_set_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1,
                                    "\x1b_Ga=T,f=%1,s=%2,v=%3,c=%4,r=%5,m=1\x1b\\", nullptr),
            0);
  EXPECT_EQ(terminal_form(info).pixels, CHAFA_PIXEL_MODE_KITTY);
  chafa_term_info_unref(info);
}

// The terminal's own answer over the guess from its name; no answer leaves
// the guess.
TEST(AnsweredForm, TheAnswerDecidesThePictures) {
  // The three share their colours, and whole forms are compared below, so an answer that altered
  // the guess's colours would fail too.
  const TerminalForm symbols{CHAFA_PIXEL_MODE_SYMBOLS, CHAFA_CANVAS_MODE_INDEXED_256};
  const TerminalForm sixels{CHAFA_PIXEL_MODE_SIXELS, CHAFA_CANVAS_MODE_INDEXED_256};
  const TerminalForm kitty{CHAFA_PIXEL_MODE_KITTY, CHAFA_CANVAS_MODE_INDEXED_256};
  struct Case {
    TerminalForm guess;
    // Filled as answered, sixels, kitty and the remaining text: {true, true, false, ""} is a
    // terminal that answered, listing sixels but not taking the kitty query.
    TerminalReplies replies;
    TerminalForm form;
    bool multiplexed = false;
  };
  const Case cases[] = {
      {symbols, {}, symbols},
      {sixels, {}, sixels},
      {kitty, {}, kitty},
      {symbols, {true, true, false, ""}, sixels},
      {symbols, {true, false, true, ""}, kitty},
      {symbols, {true, true, true, ""}, kitty},
      {sixels, {true, false, false, ""}, symbols},
      {kitty, {true, true, false, ""}, sixels},
      // A kitty answer without DA1 after it is not taken as whole.
      {symbols, {false, false, true, ""}, symbols},
      // Inside tmux or screen no kitty picture, which would become the
      // pane's title: not by the name's guess, nor by an answer (which
      // would be the outer terminal's, passed through).
      {kitty, {}, symbols, true},
      {symbols, {true, false, true, ""}, symbols, true},
      {kitty, {true, true, true, ""}, sixels, true},
      {sixels, {}, sixels, true},
      {symbols, {true, true, false, ""}, sixels, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(answered_form(c.guess, c.replies, c.multiplexed), c.form)
        << c.guess.pixels << " " << c.replies.answered << c.replies.sixels << c.replies.kitty
        << " " << c.multiplexed;
}

TEST(InsideMultiplexer, ByTmuxOrTheTerminalsName) {
  struct Case {
    const char* tmux;
    const char* term;
    bool inside;
  };
  // An empty TMUX counts as unset and leaves the decision to TERM. Only the start of the name
  // matters: "screen.xterm-256color" is inside, "xterm-screen" is not.
  const Case cases[] = {
      {"/tmp/tmux-1000/default,4242,0", "xterm-256color", true},
      {"/tmp/tmux-1000/default,4242,0", nullptr, true},
      {nullptr, "tmux-256color", true},
      {nullptr, "tmux", true},
      {nullptr, "screen", true},
      {nullptr, "screen-256color", true},
      {nullptr, "screen.xterm-256color", true},
      {"", "screen", true},
      {"", "xterm-256color", false},
      {nullptr, "xterm-kitty", false},
      {nullptr, "xterm-screen", false},
      {nullptr, "", false},
      {nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    // The null checks are needed because a std::string cannot be made from a null pointer.
    SCOPED_TRACE(std::string(c.tmux ? c.tmux : "unset") + " " + (c.term ? c.term : "unset"));
    EXPECT_EQ(inside_multiplexer(c.tmux, c.term), c.inside);
  }
}

// The terminal must be there and take escape sequences. Without one, that
// is the reason, whatever TERM says.
TEST(TerminalUsable, WhereNoPictureCanBeDrawn) {
  struct Case {
    bool has_terminal;
    const char* term;
    // No value means the terminal is usable, so this one field gives both the expected result and
    // the expected message.
    std::optional<std::string> refusal;
  };
  // "dumb-but-not" shows that the name must match whole, unlike the prefixes that mark a
  // multiplexer.
  const Case cases[] = {
      {true, "xterm-256color", std::nullopt},
      {true, "linux", std::nullopt},
      {true, "dumb-but-not", std::nullopt},
      {true, "dumb", "TERM is dumb"},
      {true, "", "TERM is not set"},
      {true, nullptr, "TERM is not set"},
      {false, "xterm-256color", "no controlling terminal"},
      {false, "dumb", "no controlling terminal"},
      {false, nullptr, "no controlling terminal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.has_terminal ? "terminal, " : "none, ") +
                 (c.term ? c.term : "unset"));
    std::string why;
    EXPECT_EQ(terminal_usable(c.has_terminal, c.term, &why), !c.refusal);
    // `why` starts empty, so for a usable terminal this also checks that the message is left
    // untouched.
    EXPECT_EQ(why, c.refusal.value_or(""));
  }
}

}  // namespace
