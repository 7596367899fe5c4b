// Filling rows of the value store from a band of floats kept as plain
// strips: the strips' bytes read by pread straight into the rows, then
// made the store's values in place. Shared by the readers that find such
// a band, whoever tells where its strips are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "strip_runs.h"

// Reads `bytes` bytes at `offset` of the file into `out`, through short
// reads; false where the file ends first or a read fails.
bool read_bytes(int fd, uint64_t offset, uint64_t bytes, char* out);

// Whether rows [first, first + count) are within a band of `rows`; where
// not, false with the refusal, naming the format, in *err.
bool rows_within(const std::string& format, int rows, int first, int count, std::string* err);

// The refusal of the value at `index` of the rows read from row `first`
// (from 0) of a grid `columns` wide: the format's name, then the row and
// column from 1 and the value.
std::string beyond_the_floats(const std::string& format, int first, int columns, size_t index,
                              double value);

// The band's floats, `count` rows of `columns` already in `out`, made the
// store's in place (band_values.h): a row at a time, so that the count of
// values stays an int. false where a value is beyond the floats, with the
// refusal in *err.
bool floats_in_place(const std::string& format, int first, int count, int columns,
                     std::optional<float> nodata, float* out, std::string* err);

// Turns the bytes of each of the `count` floats at `values` the other way
// round, as libtiff does to a file's values kept in the other order than
// the host's: the same bits, in the host's order.
void swap_bytes(float* values, size_t count);

// Rows [first, first + count) of the band, within those whose strips
// `layout` holds the offsets of, read from `fd` into `out`, each value's
// bytes turned to the host's order where the layout says they are in the
// other, and made the store's. false with the reason in *err, which begins with the format's
// name: the file ends before the rows do (cut short after it was looked
// at), a read fails, or a value is beyond the floats.
bool read_strip_floats(int fd, const StripLayout& layout, int first, int count,
                       std::optional<float> nodata, const std::string& format, float* out,
                       std::string* err);
