// Raster files made and read back for a test through GDAL itself.
#pragma once

#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

// Writes the bands, rows x columns, as band after band of a raster of the
// type at `file`, through GDAL's `driver` (by a copy of a raster in memory,
// as some drivers only copy), with the creation options and the nodata
// value; where `placed`, with a place on the earth as well (a transform and
// a spatial reference, GeoTIFF's own tags).
inline void write_gdal_raster(const char* driver, const std::string& file, GDALDataType type,
                              int rows, int columns, const std::vector<std::vector<double>>& bands,
                              std::optional<double> nodata, const std::vector<std::string>& options,
                              bool placed = false) {
  GDALDatasetH held = GDALCreate(GDALGetDriverByName("MEM"), "", columns, rows,
                                 static_cast<int>(bands.size()), type, nullptr);
  ASSERT_NE(held, nullptr);
  if (placed) {
    double transform[6] = {10, 0.5, 0, 50, 0, -0.5};
    GDALSetGeoTransform(held, transform);
    OGRSpatialReferenceH place = OSRNewSpatialReference(nullptr);
    EXPECT_EQ(OSRImportFromEPSG(place, 4326), OGRERR_NONE);
    EXPECT_EQ(GDALSetSpatialRef(held, place), CE_None);
    OSRDestroySpatialReference(place);
  }
  for (size_t b = 0; b < bands.size(); ++b) {
    GDALRasterBandH band = GDALGetRasterBand(held, static_cast<int>(b + 1));
    EXPECT_EQ(GDALRasterIO(band, GF_Write, 0, 0, columns, rows, const_cast<double*>(bands[b].data()),
                           columns, rows, GDT_Float64, 0, 0),
              CE_None);
    if (nodata)
      GDALSetRasterNoDataValue(band, *nodata);
  }
  std::vector<const char*> creation;
  for (const std::string& option : options)
    creation.push_back(option.c_str());
  creation.push_back(nullptr);
  GDALDatasetH copy = GDALCreateCopy(GDALGetDriverByName(driver), file.c_str(), held, FALSE,
                                     const_cast<char**>(creation.data()), nullptr, nullptr);
  EXPECT_NE(copy, nullptr) << driver << ": " << CPLGetLastErrorMsg();
  GDALClose(copy);
  GDALClose(held);
}

// A band's values as GDAL itself reads them, its nodata value and NaNs
// made the one quiet NaN, as the program's readers make them.
inline std::vector<float> read_by_gdal(const std::string& file, int band_number = 1) {
  GDALDatasetH dataset = GDALOpen(file.c_str(), GA_ReadOnly);
  EXPECT_NE(dataset, nullptr);
  if (!dataset)
    return {};
  GDALRasterBandH band = GDALGetRasterBand(dataset, band_number);
  const int columns = GDALGetRasterXSize(dataset);
  const int rows = GDALGetRasterYSize(dataset);
  std::vector<float> values(static_cast<size_t>(rows) * columns);
  EXPECT_EQ(GDALRasterIO(band, GF_Read, 0, 0, columns, rows, values.data(), columns, rows,
                         GDT_Float32, 0, 0),
            CE_None);
  int has = 0;
  const double nodata = GDALGetRasterNoDataValue(band, &has);
  for (float& v : values)
    if (std::isnan(v) || (has && v == static_cast<float>(nodata)))
      v = std::numeric_limits<float>::quiet_NaN();
  GDALClose(dataset);
  return values;
}
