// Reading a grid's values in blocks scanned on several threads.
//
// This thread reads the file in blocks, cut after white space so that no
// number spans two, and hands them to the scanning threads; it takes their
// values back in file order and places them, with each row's progress call,
// exactly as the reads one by one would. Only a regular file is read ahead
// of the values: from a pipe or a terminal a block is what has come, placed
// before anything more is waited for. At the first byte that no number can
// begin with, or a value beyond the floats, the text from there on (and every
// block after it) goes back to the source and the reads one by one finish the
// work, so where the values stop and what the missing places get is theirs.
#pragma once

#include <cstddef>
#include <functional>

#include "grid_values.h"
#include "text_source.h"

class ValueFold;

struct ReadPlan {
  unsigned threads = 1;      // scanning threads; 1 scans on this thread
  size_t block = 128 << 10;  // bytes of text per block, about
  // Where the values that threads read from a long regular file go instead
  // of the store, if anywhere (value_fold.h); the fold says how far.
  ValueFold* fold = nullptr;
};

// One scanning thread per core the process may use, and for a long file
// (file_size bytes; 0 when not known) bigger blocks, fewer to hand over.
ReadPlan plan_for_this_machine(size_t file_size = 0);

// Reads rows x columns values into the store, row by row, calling on_row as
// each row begins, with the result of read_values_one_by_one: a long regular
// file by threads that each read and place blocks of their own
// (file_scan.h), other large regular files in blocks scanned on a thread per
// core, and from a pipe or a terminal each block is what a read gives, so
// nothing is waited for that the values do not need.
ValueReport read_values(TextSource& source, float* store, size_t rows, size_t columns,
                        const std::function<void()>& on_row);

// read_values, but the values that the threads of a long regular file read
// are folded into `fold` rather than stored, from the first place on up to
// the one the fold then gives; every place after that is in the store.
ValueReport read_values_folded(TextSource& source, float* store, size_t rows, size_t columns,
                               const std::function<void()>& on_row, ValueFold* fold);

// read_values with the plan given. Threads are started only once the text
// proves longer than a few blocks, so a small file is read on this thread.
ValueReport read_values_in_blocks(TextSource& source, float* store, size_t rows,
                                  size_t columns, const std::function<void()>& on_row,
                                  const ReadPlan& plan);
