// Which of GDAL's drivers are registered. Registering all two hundred of
// them takes milliseconds and megabytes; a file that begins as a TIFF does
// is read by the GeoTIFF driver, which is then registered alone, the others
// only where it can not read the file after all.
#pragma once

#include <string>

#include "viewer/formats/tiff_mark.h"

// Registers the drivers to open the file at `path` with: the GeoTIFF driver
// alone where it begins as a TIFF, else every driver. Returns whether any
// driver is still unregistered.
bool register_drivers_for(const std::string& path);

// Registers every driver, once in the process; those registered already
// stay as they are.
void register_all_drivers();
