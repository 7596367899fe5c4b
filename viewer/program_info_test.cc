#include "program_info.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const char* info(std::vector<const char*> words) {
  words.insert(words.begin(), "zelto");
  return program_info(static_cast<int>(words.size()), words.data());
}

TEST(ProgramInfo, AnywhereAmongTheOptions) {
  ASSERT_NE(info({"--help"}), nullptr);
  EXPECT_EQ(std::string(info({"--help"})).rfind("Usage: zelto [OPTION]... FILE\n", 0), 0u);
  ASSERT_NE(info({"--version"}), nullptr);
  EXPECT_EQ(std::string(info({"--version"})), "zelto " ZELTO_VERSION "\n");
  EXPECT_EQ(info({"--rows=80", "--help", "grid.dat"}), info({"--help"}));
  EXPECT_EQ(info({"--help", "grid.dat"}), info({"--help"}));
  EXPECT_EQ(info({"--version", "--help"}), info({"--version"}));
  // Everything else names a grid file, as the last word always has.
  for (const std::vector<const char*>& words :
       std::vector<std::vector<const char*>>{{}, {"grid.dat"}, {"./--help"}, {"-h"}, {"--", "--help"},
                                             {"grid.dat", "--version"}, {"--HELP"}, {""}}) {
    SCOPED_TRACE(words.empty() ? "(none)" : words.back());
    EXPECT_EQ(info(words), nullptr);
  }
}

// Every option that zelto takes is in the text.
TEST(ProgramInfo, TheHelpListsTheOptions) {
  const std::string help = info({"--help"});
  for (const char* name : {"--height=H", "--rows=N", "--scale=S", "--device=DEV", "--size=WxH",
                           "--help", "--version", " -- ends them"})
    EXPECT_NE(help.find(name), std::string::npos) << name;
}

}  // namespace
