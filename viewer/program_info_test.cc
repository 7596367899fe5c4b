#include "program_info.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* info(std::vector<const char*> words) {
  words.insert(words.begin(), "zelto");
  return program_info(static_cast<int>(words.size()), words.data());
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// The first word of `text`, cut after a colon where it has one: the name of
// a device as ZELTO_DEVICE gives it ("png:" for png:PATH), or of a variable.
std::string name_in(const std::string& text) {
  std::string word = text.substr(0, text.find(' '));
  if (size_t colon = word.find(':'); colon != std::string::npos)
    word.resize(colon + 1);
  return word;
}

// The names that the manual page's part headed by the `heading` request
// lists in its tagged paragraphs: the line after each .TP or .TQ, a .B or
// .BI request whose first word is the name.
std::vector<std::string> manual_names(const std::string& heading) {
  std::ifstream page(ZELTO_MANUAL_PAGE);
  std::stringstream text;
  text << page.rdbuf();
  std::vector<std::string> lines = lines_of(text.str()), names;
  size_t i = 0;
  while (i < lines.size() && lines[i] != heading)
    ++i;
  for (++i; i + 1 < lines.size() && lines[i].rfind(".SH", 0) != 0 && lines[i].rfind(".SS", 0) != 0;
       ++i) {
    if (lines[i] != ".TP" && lines[i] != ".TQ")
      continue;
    const std::string& tag = lines[i + 1];
    if (size_t space = tag.find(' '); space != std::string::npos && tag[0] == '.')
      names.push_back(name_in(tag.substr(space + 1)));
  }
  return names;
}

// The names that the help's block under the line `heading` lists: the
// first word of each line indented by two blanks, until an empty line.
std::vector<std::string> help_names(const std::string& heading) {
  std::vector<std::string> lines = lines_of(info({"--help"})), names;
  size_t i = 0;
  while (i < lines.size() && lines[i] != heading)
    ++i;
  for (++i; i < lines.size() && !lines[i].empty(); ++i)
    if (lines[i].rfind("  ", 0) == 0 && lines[i].size() > 2 && lines[i][2] != ' ')
      names.push_back(name_in(lines[i].substr(2)));
  return names;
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

// The help names the devices that the manual page describes, all of them
// and in its order, so that the two can not drift apart.
TEST(ProgramInfo, HelpListsTheManualPagesDevices) {
  std::vector<std::string> devices = manual_names(".SS Devices");
  ASSERT_GE(devices.size(), 2u) << "no device list found in " ZELTO_MANUAL_PAGE;
  EXPECT_EQ(help_names("Devices:"), devices);
}

// Every variable in the help is one that the manual page describes.
TEST(ProgramInfo, HelpNamesOnlyTheManualPagesVariables) {
  std::vector<std::string> variables = manual_names(".SH ENVIRONMENT");
  ASSERT_GE(variables.size(), 2u) << "no environment list found in " ZELTO_MANUAL_PAGE;
  std::vector<std::string> named = help_names("Environment:");
  EXPECT_FALSE(named.empty());
  for (const std::string& name : named)
    EXPECT_NE(std::find(variables.begin(), variables.end(), name), variables.end()) << name;
}

// Every option that zelto takes is in the text.
TEST(ProgramInfo, TheHelpListsTheOptions) {
  const std::string help = info({"--help"});
  for (const char* name : {"--height=H", "--rows=N", "--scale=S", "--device=DEV", "--size=WxH",
                           "--format=NAME", "--band=N", "--lines", "--smooth", "--from=SIDE",
                           "--turn=DEG",
                           "--help", "--version", " -- ends them"})
    EXPECT_NE(help.find(name), std::string::npos) << name;
}

}  // namespace
