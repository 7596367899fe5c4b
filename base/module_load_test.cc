// Where device modules are looked for, and what is said when none loads.
#include "module_load.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "subprocess.h"

namespace {

TEST(ProgramDir, TheDirectoryOfWhatTheLinkNamesWhole) {
  TempDir dir;
  const std::string longest = "/" + std::string(4092, 'd') + "/z";  // 4095: as long as a link can be
  struct Case {
    std::string target;  // "" for no link at all
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"/usr/local/bin/zelto", "/usr/local/bin/"},
      {"/zelto", "/"},
      {"/opt/z/bin/zelto (deleted)", "/opt/z/bin/"},
      {longest, longest.substr(0, longest.size() - 1)},
      // No location to build an absolute path on.
      {"", std::nullopt},
      {"bin/zelto", std::nullopt},
      {"zelto", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.substr(0, 40));
    const std::string link = dir.file("exe");
    unlink(link.c_str());
    if (!c.target.empty()) {
      ASSERT_EQ(symlink(c.target.c_str(), link.c_str()), 0);
    }
    EXPECT_EQ(program_dir(link.c_str()), c.want);
  }
}

TEST(ModulePaths, OnlyAbsolutePathsFromTheProgramsLocation) {
  struct Case {
    std::optional<std::string> dir;
    std::string modules;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"/opt/z/bin/", "../lib/zelto/devices",
       {"/opt/z/bin/zelto-window.so", "/opt/z/bin/../lib/zelto/devices/zelto-window.so"}},
      // A module directory configured as an absolute one is used as it is.
      {"/opt/z/bin/", "/abs/lib/zelto/devices",
       {"/opt/z/bin/zelto-window.so", "/abs/lib/zelto/devices/zelto-window.so"}},
      // Where the program is not known, nothing relative to where the user
      // stands is tried.
      {std::nullopt, "../lib/zelto/devices", {}},
      {std::nullopt, "/abs/lib/zelto/devices", {"/abs/lib/zelto/devices/zelto-window.so"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir.value_or("(unknown)") + " " + c.modules);
    EXPECT_EQ(module_paths("window", c.dir, c.modules), c.want);
  }
}

TEST(LoadModule, TheReasonIsThatOfTheFileThatIsThere) {
  TempDir dir;
  const std::string broken = dir.write("zelto-window.so", "not a shared object, but long enough to be read");
  const std::string missing = dir.file("lib/zelto/devices/zelto-window.so");
  for (const std::vector<std::string>& paths :
       {std::vector{broken, missing}, std::vector{missing, broken}}) {
    std::string reason;
    EXPECT_EQ(load_module(paths, &reason), nullptr);
    EXPECT_EQ(reason.find(broken + ": "), 0u) << reason;
    EXPECT_EQ(reason.find("No such file"), std::string::npos) << reason;
  }
  // With none there, the last one tried says why.
  std::string reason;
  const std::string other = dir.file("bin/zelto-window.so");
  EXPECT_EQ(load_module({other, missing}, &reason), nullptr);
  EXPECT_EQ(reason, missing + ": cannot open shared object file: No such file or directory");
}

}  // namespace
