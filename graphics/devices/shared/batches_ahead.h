// Batches made on another thread ahead of the one that takes them, in
// order: a big picture's rows packed while libpng deflates the rows packed
// before them, the deflate being the one step of the encoding that can not
// be shared out without changing the file's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Where batch b is made and taken: its slot of the ring.
using MakeBatch = std::function<void(size_t batch, uint8_t* slot)>;
// False stops the work: no batch is taken after it.
using TakeBatch = std::function<bool(size_t batch, const uint8_t* slot)>;

// Makes batches 0 to count - 1 and takes each in order on the calling
// thread, as soon as it is made. Another thread makes them ahead, up to
// `slots` batches (each slot `slot_bytes` long, in `ring`, room for
// slots x slot_bytes); a batch that it has not begun when the caller wants
// it the caller makes itself, so without another thread it all runs here,
// one batch after another. Whether every batch was taken.
bool take_batches_made_ahead(size_t count, uint8_t* ring, size_t slots, size_t slot_bytes,
                             const MakeBatch& make, const TakeBatch& take);
