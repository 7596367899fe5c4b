// Which reader a grid file goes to: zelto's own text grid, a NumPy array, a
// CSV or TSV matrix, or a raster that GDAL reads. Told from the file's first
// bytes where a format marks itself, else from the name's extension; a file
// that shows neither is a text grid, whatever it is called.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

enum class GridFormat { kText, kNpy, kCsv, kGdal };

// How many of the file's first bytes detect_grid_format looks at, at most.
inline constexpr size_t kFormatHeadBytes = 512;

// The format of a file whose first bytes are `head` (up to kFormatHeadBytes,
// fewer for a short file) and whose name is `path`. By content first: the
// marks of TIFF and BigTIFF, PNG, HDF5, HDF4, netCDF, GRIB, PGM, an ESRI
// ASCII grid's "ncols" and a VRT's XML go to GDAL, NumPy's magic to npy.
// Then by the extension, in any case: .npy; .csv and .tsv; the raster
// extensions GDAL reads. Anything else is text, so a text grid never turns
// CSV by its content, only by its name.
GridFormat detect_grid_format(std::string_view head, std::string_view path);

// The format that --format=NAME names: "text", "npy", "csv" or "gdal", in any
// case. Anything else is nullopt, with *err saying so and listing the names.
std::optional<GridFormat> grid_format_named(std::string_view name, std::string* err);

// The name grid_format_named takes for the format.
const char* grid_format_name(GridFormat format);

// The bytes to detect a file's format from, read from `fd` at its start. A
// regular file is read with pread, leaving its offset, and *taken stays
// empty; from anything else (a pipe, a terminal) the bytes are consumed and
// *taken holds them too, for the reader to begin with (the `head` that a
// RasterOpen is given). false with the reason in *err when reading fails.
bool read_format_head(int fd, std::string* head, std::string* taken, std::string* err);
