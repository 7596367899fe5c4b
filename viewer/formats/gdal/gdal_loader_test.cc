#include "gdal_loader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// A module that is not there, or a file there that is no module: one line
// naming what to install, and the loader's own reason.
TEST(GdalLoader, AModuleThatDoesNotLoadSaysWhatToInstall) {
  char dir[] = "/tmp/gdal_loader_test.XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string missing = std::string(dir) + "/zelto-gdal.so";
  const std::string broken = std::string(dir) + "/broken/zelto-gdal.so";
  ASSERT_EQ(system(("mkdir " + std::string(dir) + "/broken && echo no > " + broken).c_str()), 0);
  struct Case {
    std::vector<std::string> paths;
    const char* reason;
  } cases[] = {
      {{missing}, "No such file"},
      // The file that is there says more than the one that is not.
      {{broken, missing}, "broken/zelto-gdal.so"},
      {{}, "the program's own location is unknown"},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_EQ(open_gdal_raster_from(c.paths, "grid.tif", -1, "", 0, &err), nullptr);
    EXPECT_EQ(err.find('\n'), std::string::npos) << err;
    EXPECT_TRUE(err.starts_with("GDAL: zelto's GDAL module can not be loaded (")) << err;
    EXPECT_NE(err.find("the package libgdal32"), std::string::npos) << err;
    EXPECT_NE(err.find("libgdal-dev"), std::string::npos) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
  }
  ASSERT_EQ(system(("rm -r " + std::string(dir)).c_str()), 0);
}

// A loadable library that is not the module: its entry is missing.
TEST(GdalLoader, ALibraryWithoutTheEntryIsRefused) {
  std::string err;
  EXPECT_EQ(open_gdal_raster_from({"libm.so.6"}, "grid.tif", -1, "", 0, &err), nullptr);
  EXPECT_NE(err.find("zelto_gdal_open"), std::string::npos) << err;
  EXPECT_NE(err.find("libgdal32"), std::string::npos) << err;
}

}  // namespace
