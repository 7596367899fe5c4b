// A screen shown at another size by area averaging: each output pixel is the
// mean of the palette colours of the screen pixels its footprint covers,
// those only partly covered weighted by the part. Made smaller, every thin
// line of the screen stays in the picture as shading, where picking pixels
// would drop most of them; made larger, each output pixel takes the colour of
// the screen pixel it lies in (a blend along the edges of one that straddles
// two).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/screen.h"

// A part of the screen, in screen pixels; its edges may lie inside pixels.
struct SourceRect {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
};

// `source` spread evenly over `out_width` x `out_height` pixels, each written
// as 0xRRGGBB to `out`, whose rows are `stride` pixels apart. What of
// `source` lies beyond the screen counts for nothing: an output pixel
// covering only that is black. Large pictures are shared among threads.
void reduce_area(const Screen& screen, const uint32_t (&palette)[16], SourceRect source,
                 int out_width, int out_height, uint32_t* out, size_t stride);

// The whole screen at `out_width` x `out_height`, row after row.
std::vector<uint32_t> reduce_area(const Screen& screen, const uint32_t (&palette)[16],
                                  int out_width, int out_height);
