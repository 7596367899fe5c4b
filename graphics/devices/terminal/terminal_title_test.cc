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
      {"\xc2\xa0\xe2\x82\xac\xf0\x9f\x98\x80\xef\xbf\xbd",
       "\x1b]2;\xc2\xa0\xe2\x82\xac\xf0\x9f\x98\x80\xef\xbf\xbd\a"},
      // The C1 controls in UTF-8: ST (U+009C) would end the title and CSI
      // (U+009B) start a sequence of its own; NEL and OSC the same.
      {"a\xc2\x9c\xc2\x9b" "2J", "\x1b]2;a??2J\a"},
      {"\xc2\x80\xc2\x85\xc2\x9d\xc2\x9f", "\x1b]2;????\a"},
      // Bytes that are no UTF-8: a lone 0x9C or 0x9B is ST or CSI to a
      // terminal of 8-bit controls, and the start of a character cut short
      // must not swallow the BEL that ends the title.
      {"a\x9c\x9b" "2J", "\x1b]2;a??2J\a"},
      {"\x80\x9f\xa0\xbf", "\x1b]2;????\a"},
      {"x\xc2", "\x1b]2;x?\a"},
      {"x\xe2\x82", "\x1b]2;x??\a"},
      {"\xe2\x82" "b", "\x1b]2;??b\a"},
      // Overlong forms (of ESC and of U+009C), a surrogate, beyond U+10FFFF,
      // and bytes that never start a character.
      {"\xc0\x9b", "\x1b]2;??\a"},
      {"\xe0\x82\x9c", "\x1b]2;???\a"},
      {"\xed\xa0\x80", "\x1b]2;???\a"},
      {"\xf4\x90\x80\x80", "\x1b]2;????\a"},
      {"\xf8\xfe\xff", "\x1b]2;???\a"},
      {std::string("a\0b", 3), "\x1b]2;a?b\a"},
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
