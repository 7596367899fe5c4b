/*
 * Decides whether a raster may be affected by files other than itself. The environment and
 * configuration files are checked first, since either settles the answer without a look at the
 * directory; then the directory's names are compared with the raster's until one matches. Where
 * the directory can not be listed the answer is true.
 */
#include "gdal_side_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>

#include "viewer/formats/letters.h"

namespace {

bool is_side_file_of(std::string_view base, std::string_view entry) {
  // The sizes are compared first, so that both substr calls stay within `entry`.
  for (std::string_view suffix : {".aux.xml", ".aux"})
    if (entry.size() == base.size() + suffix.size() &&
        same_letters(entry.substr(0, base.size()), base) &&
        same_letters(entry.substr(base.size()), suffix))
      return true;
  return false;
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// GDAL's configuration files, which later versions read at their start.
bool gdal_configured_by_file() {
  if (std::getenv("GDAL_CONFIG_FILE"))
    return true;
  const char* home = std::getenv("HOME");
  return exists("/etc/gdal/gdalrc") || exists("/usr/etc/gdal/gdalrc") ||
         (home && exists(std::string(home) + "/.gdal/gdalrc"));
}

}  // namespace

bool is_gdal_side_file(std::string_view file, std::string_view entry) {
  if (is_side_file_of(file, entry))
    return true;
  const size_t dot = file.rfind('.');
  // Only the last extension is dropped, so "a.b.tif" is also tried as "a.b". A leading dot starts
  // no extension: ".tif" would leave an empty base, which ".aux" would match.
  return dot != std::string_view::npos && dot > 0 && is_side_file_of(file.substr(0, dot), entry);
}

bool gdal_may_read_beside(const std::string& path) {
  if (std::getenv("GDAL_PAM_PROXY_DIR") || gdal_configured_by_file())
    return true;
  const size_t slash = path.rfind('/');
  // The slash is kept so that a file in the root directory gives "/", not an empty name.
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string_view file =
      slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
  DIR* listing = ::opendir(dir.c_str());
  if (!listing)
    return true;
  bool beside = false;
  while (const dirent* entry = ::readdir(listing))
    if (is_gdal_side_file(file, entry->d_name)) {
      beside = true;
      break;
    }
  ::closedir(listing);
  return beside;
}
