// The nodata value of a GeoTIFF's band of floats, from the text of the
// GDAL_NODATA tag that GDAL writes it in (tag 42113, ASCII), read as GDAL
// reads it; or word that the text is one to leave to GDAL.
#pragma once

#include <optional>

// The nodata value that GDAL gives for a band of 32-bit floats whose
// GDAL_NODATA tag holds `text`: NaN where it gives none (an empty text) or
// gives a NaN, which the store takes alike, as no value. GDAL reads the
// number as atof does, with a comma or a point between the digits, and
// keeps it as a float. Only text read the same way by any such reading is
// taken: spaces, then a plain decimal number that ends the text, or "nan"
// or "inf" with or without a sign, in any case; and only a number that a
// float holds, as GDAL's versions differ in what they keep of the others.
// nullopt for anything else (garbage, which GDAL reads as 0, a comma, hex,
// a number followed by more), which GDAL is left to read.
std::optional<double> float_band_nodata(const char* text);
