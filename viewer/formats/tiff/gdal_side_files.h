// The files beside a GeoTIFF from which GDAL may take more of a band than
// the file itself says: its nodata value above all, which a PAM file
// (NAME.aux.xml) or an Erdas .aux file may set over the file's own. Where
// one is there, or GDAL is told to look for them elsewhere, the file is
// left to GDAL.
#pragma once

#include <string>
#include <string_view>

// Whether `entry`, a name in the directory of the file named `file` (its
// last part alone), is one of the side files GDAL reads it with, in any
// case as GDAL finds them: FILE.aux.xml and FILE.aux, and the same with
// the file's own extension left out.
bool is_gdal_side_file(std::string_view file, std::string_view entry);

// Whether GDAL may read more of the raster at `path` than the file itself:
// a side file is beside it, its directory can not be listed, or GDAL is
// set to look for side files elsewhere (the GDAL_PAM_PROXY_DIR setting,
// or a configuration file that may set it).
bool gdal_may_read_beside(const std::string& path);
