// The header of a NumPy .npy file: the magic, the format version, and the
// Python dict literal that gives the array's dtype, its order and its shape.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// An element type that reads as numbers.
struct NpyType {
  enum Kind : uint8_t { kBool, kSigned, kUnsigned, kFloat };
  Kind kind = kFloat;
  uint8_t size = 4;   // bytes: 1, 2, 4 or 8 (a float: 2, 4 or 8)
  bool swap = false;  // stored in the other byte order than this machine's
};

struct NpyHeader {
  NpyType type;
  std::string descr;  // as the header writes it, for messages: "<f4"
  bool fortran_order = false;
  int rows = 0;
  int columns = 0;
  size_t data_offset = 0;  // where the elements begin in the file
};

// The dtype that `descr` names ("<f4", "|u1", ">i8", "|b1"...), or false with
// the reason (naming the dtype) in *err: complex, object, string, void and
// datetime dtypes, and long doubles, are not grids of floats.
bool parse_npy_descr(std::string_view descr, NpyType* type, std::string* err);

// Reads the header at the start of `file`, the file's whole bytes, and
// checks that the file holds the data its shape needs. A 2-D array is taken
// as it is; a 3-D one whose first or last dimension is 1, one plane as
// images are kept, as the 2-D array of its other two. false with the reason
// in *err (without the format's name in front).
bool parse_npy_header(std::string_view file, NpyHeader* header, std::string* err);
