/*
 * Decides which reader a grid file goes to, from its first bytes and its name. read_format_head
 * gathers the bytes from a file or a pipe, and detect_grid_format tests them in a fixed order:
 * NumPy's magic, the marks of GDAL's rasters, then the extension, with text for what is left.
 * Separately, grid_format_name and grid_format_named turn formats into names and back.
 */
#include "grid_format.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "letters.h"

namespace {

// substr stops at the text's end, so a text shorter than the prefix compares unequal and is not
// read past.
bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Does not depend on the locale, and takes bytes above 0x7f, which isspace can not be given as a
// negative char.
bool is_white(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view after_white(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && is_white(text[i])) ++i;
  return text.substr(i);
}

// A raster that GDAL reads, by the marks its format writes first.
bool has_gdal_mark(std::string_view head) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the NUL bytes: a view made from the bare literal would end "MM\0*" after
  // "MM" and match far more files.
  static constexpr std::string_view kMarks[] = {
      "II*\0"sv, "MM\0*"sv,          // TIFF
      "II+\0"sv, "MM\0+"sv,          // BigTIFF
      "\x89PNG"sv,                   // PNG
      "\x89HDF"sv,                   // HDF5, and netCDF-4 within it
      "\x0e\x03\x13\x01"sv,          // HDF4
      "CDF\x01"sv, "CDF\x02"sv, "CDF\x05"sv,  // netCDF classic, 64-bit offset and data
      "GRIB"sv,
  };
  for (std::string_view mark : kMarks)
    if (starts_with(head, mark)) return true;
  // PGM, plain and raw: the magic and then white space.
  if (head.size() >= 3 && head[0] == 'P' && (head[1] == '2' || head[1] == '5') &&
      is_white(head[2]))
    return true;
  // An ESRI ASCII grid opens with its "ncols" line; a VRT with its XML.
  std::string_view text = after_white(head);
  // More than 5 characters are needed for text[5] to exist, so a head of "ncols" alone is no
  // match.
  if (text.size() > 5 && same_letters(text.substr(0, 5), "ncols") && is_white(text[5]))
    return true;
  return starts_with(text, "<VRTDataset");
}

std::string_view extension(std::string_view path) {
  size_t slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  // A name that begins with its only dot, as ".csv", has no extension. The directories are cut off
  // first, so "dir.csv/grid" has none either.
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

// Raster formats that GDAL reads, by the extensions their files carry.
constexpr std::string_view kGdalExtensions[] = {
    "tif", "tiff", "gtif", "btf", "asc", "hgt", "nc", "nc4", "cdf", "h5", "hdf5", "he5",
    "hdf", "hdf4", "he4", "png", "pgm", "vrt", "img", "dem", "bil", "bip", "bsq", "flt",
    "grd", "xyz", "grb", "grb2", "grib", "grib2", "jp2", "ers", "rst", "sdat", "bt",
    "dt0", "dt1", "dt2", "kea", "rsw", "mpr", "gsb", "gtx", "ter", "byn", "nat"};

}  // namespace

GridFormat detect_grid_format(std::string_view head, std::string_view path) {
  // A caller may pass more bytes than read_format_head gives; cutting them keeps the answer the
  // same for both.
  head = head.substr(0, kFormatHeadBytes);
  if (starts_with(head, "\x93NUMPY")) return GridFormat::kNpy;
  if (has_gdal_mark(head)) return GridFormat::kGdal;
  std::string_view ext = extension(path);
  if (same_letters(ext, "npy")) return GridFormat::kNpy;
  if (same_letters(ext, "csv") || same_letters(ext, "tsv")) return GridFormat::kCsv;
  for (std::string_view known : kGdalExtensions)
    if (same_letters(ext, known)) return GridFormat::kGdal;
  return GridFormat::kText;
}

const char* grid_format_name(GridFormat format) {
  switch (format) {
    case GridFormat::kText: return "text";
    case GridFormat::kNpy: return "npy";
    case GridFormat::kCsv: return "csv";
    case GridFormat::kGdal: return "gdal";
  }
  return "text";
}

std::optional<GridFormat> grid_format_named(std::string_view name, std::string* err) {
  // The names come from grid_format_name, but a new format has to be added to this list and to the
  // message below.
  for (GridFormat format : {GridFormat::kText, GridFormat::kNpy, GridFormat::kCsv,
                            GridFormat::kGdal})
    if (same_letters(name, grid_format_name(format))) return format;
  *err = "unknown format '" + std::string(name) + "': the formats are text, npy, csv and gdal";
  return std::nullopt;
}

bool read_format_head(int fd, std::string* head, std::string* taken, std::string* err) {
  head->clear();
  taken->clear();
  struct stat st;
  // Where fstat fails the descriptor counts as not regular, so its bytes are consumed and handed
  // on in *taken.
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char buffer[kFormatHeadBytes];
  size_t have = 0;
  // A pipe may give fewer bytes than asked for, so reading goes on until the buffer is full or the
  // input ends.
  while (have < sizeof buffer) {
    ssize_t n = regular ? ::pread(fd, buffer + have, sizeof buffer - have, static_cast<off_t>(have))
                        : ::read(fd, buffer + have, sizeof buffer - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *err = std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  head->assign(buffer, have);
  if (!regular) *taken = *head;
  return true;
}
