// GDAL's messages, kept instead of printed: its drivers report failures on
// standard error by default, where they would break into the dialogue; the
// reader gives the reason in its own message instead.
#pragma once

#include <string>

// Registers GDAL's drivers and silences its messages, once in the process.
void start_gdal();

// Forgets the calling thread's last failure, before a call whose failure
// is to be told.
void clear_gdal_failure();

// The calling thread's last failure that GDAL reported since it was
// cleared; `otherwise` where there was none.
std::string gdal_failure(const char* otherwise);
