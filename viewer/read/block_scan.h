// Scanning a block of grid text for its values at once, as the reads would
// take them one by one, so that blocks can be scanned on several threads.
//
// A block is raw file text with any Ctrl-Z already cut away: carriage returns
// are still in it, and are dropped exactly as the reads drop them. Blocks are
// cut after white space other than a carriage return, so no number runs on
// into the next block; only the text's last block may end inside a number.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "number_scan.h"

// White space that separates numbers in such text; a carriage return does
// not, since it is dropped and the text on both sides of it joins. Blocks are
// cut after it.
constexpr bool separates(char c) { return c != '\r' && is_space(c); }

struct BlockScan {
  // The block held a byte that no number can begin with, or a value beyond
  // the floats: the values before it are in the result, and `rest` is the
  // text from that byte on (carriage returns may be gone from it), for the
  // one-by-one reads to take over. Otherwise every value was taken.
  bool stopped = false;
  std::string_view rest;
  // The smallest and the largest value taken; meaningless when none was.
  float min = 0;
  float max = 0;
};

// Appends the block's values to `values`, in order. `scratch` holds the block
// with its carriage returns dropped when it needs that (`rest` may point into
// it), and must outlive the use of `rest`. `last` tells that the text ends with
// the block, so that a number may run to its end; in any other block a
// number that runs to the end may go on beyond it, and stops the scan.
BlockScan scan_block(std::string_view block, bool last, std::vector<float>& values,
                     std::string& scratch);
