#include "presence.h"

#include <gtest/gtest.h>

namespace {

// The checks of the device table: what is here, from DISPLAY,
// WAYLAND_DISPLAY and TERM and the controlling terminal, and why not in
// the words of detection's line.
TEST(Presence, DisplayAndTerminal) {
  struct Case {
    Surroundings around;
    const char* no_display;   // nullptr where a display is named
    const char* no_terminal;  // nullptr where there is a terminal to draw on
  };
  const char* const kNoDisplay = "no display is named (DISPLAY and WAYLAND_DISPLAY are not set)";
  const Case cases[] = {
      {{":0", nullptr, "xterm", true}, nullptr, nullptr},
      {{nullptr, "wayland-0", nullptr, false}, nullptr, "there is no controlling terminal"},
      {{"", "", "xterm", true}, kNoDisplay, nullptr},
      {{nullptr, nullptr, "dumb", true}, kNoDisplay, "TERM is dumb"},
      {{nullptr, nullptr, "", true}, kNoDisplay, "TERM is not set"},
      {{nullptr, nullptr, nullptr, true}, kNoDisplay, "TERM is not set"},
      {{nullptr, nullptr, "xterm-256color", false}, kNoDisplay,
       "there is no controlling terminal"},
  };
  for (const Case& c : cases) {
    const Surroundings& a = c.around;
    SCOPED_TRACE(testing::Message() << (a.display ? a.display : "-") << " "
                                    << (a.wayland ? a.wayland : "-") << " "
                                    << (a.term ? a.term : "-") << " " << a.has_terminal);
    std::string why;
    EXPECT_EQ(display_present(a, &why), c.no_display == nullptr);
    EXPECT_EQ(why, c.no_display ? c.no_display : "");
    why.clear();
    EXPECT_EQ(terminal_present(a, &why), c.no_terminal == nullptr);
    EXPECT_EQ(why, c.no_terminal ? c.no_terminal : "");
  }
}

}  // namespace
