// Reading a long regular file's values on several threads, each of which
// reads its own blocks of the file (pread, no copy through one thread) and
// places their values in the store itself.
//
// Block k is the text from the first place at or after its nominal start
// that follows white space (or the file's end) up to where block k + 1
// begins, so that the threads of two neighbouring blocks agree on their
// border by looking at the same bytes, and no number spans two blocks. This
// thread takes the blocks' counts in file order and tells each block where
// its values go. Wherever the blocks can not be trusted to give what the
// reads one by one give (a byte no number begins with, a value beyond the
// floats, a number too long to cut, a failed read, two neighbours that saw
// the file differently as it changed), the reads one by one go on from the
// border of the last block that was sure, and every place from there on is
// theirs.
#pragma once

#include <cstddef>
#include <functional>

#include "grid_values.h"
#include "parallel_scan.h"
#include "text_source.h"

// Whether read_file_values serves the source with this plan: a regular
// file read as DOS text from where its window ends, long enough to be worth
// the threads, and more than one thread.
bool file_scan_serves(const TextSource& source, const ReadPlan& plan);

// The blocks in flight at once for a file of file_size bytes: a few more
// than the threads, up to three a thread for a long file, and no more than
// 32 MiB of text and values in all where that leaves a block for each
// thread and two more.
size_t file_scan_slots(size_t file_size, const ReadPlan& plan);

// Reads rows x columns values into the store as read_values_one_by_one
// would: the same store, report and number of progress calls (each row's
// call comes once the values before it are counted, not necessarily placed).
// The source is left where reading stopped only when the values ran out
// before the places; after a full store it is left anywhere. A source that
// is not a regular file's from where its window ends is read in blocks as
// read_values_in_blocks reads it, and so is one where no thread starts.
ValueReport read_file_values(TextSource& source, float* store, size_t rows, size_t columns,
                             const std::function<void()>& on_row, const ReadPlan& plan);
