#include "terminal_title.h"

#include <gtest/gtest.h>

namespace {

TEST(TitleSequence, ControlCharactersCanNotEscape) {
  struct Case {
    std::string text;
    std::string sequence;
  };
  const Case cases[] = {
      {"zelto - ripple.dat", "\x1b]2;zelto - ripple.dat\a"},
      {"", "\x1b]2;\a"},
      // A file name may hold anything: BEL or ESC would end the title there
      // and the rest would reach the terminal as its own sequence.
      {"zelto - a\ab.dat", "\x1b]2;zelto - a?b.dat\a"},
      {"zelto - \x1b[2J\x1b\\.dat", "\x1b]2;zelto - ?[2J?\\.dat\a"},
      {"tab\there\nline\x7f", "\x1b]2;tab?here?line?\a"},
      // Characters beyond ASCII go as they are.
      {"zelto - gr\xc3\xb6\xc3\x9f" "e.dat", "\x1b]2;zelto - gr\xc3\xb6\xc3\x9f" "e.dat\a"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(title_sequence(c.text), c.sequence) << testing::PrintToString(c.text);
}

TEST(GrabTitle, TheFileSavedOrWhyNot) {
  EXPECT_EQ(grab_title("zelto - ripple.dat", "zelto-001.png", ""),
            "zelto - ripple.dat - saved zelto-001.png");
  EXPECT_EQ(grab_title("zelto - ripple.dat", std::nullopt, "Permission denied"),
            "zelto - ripple.dat - grab failed: Permission denied");
}

}  // namespace
