// Drawing a run's operations as vectors, onto any canvas (vector_canvas.h):
// the one drawing code of the vector files.
#pragma once

#include <cstdint>
#include <optional>

#include "drawing_record.h"
#include "graphics/screen.h"
#include "vector_canvas.h"

// The one colour a fill in `style` paints, where its pattern is all set or
// all clear; nullopt where it mixes the two.
std::optional<uint8_t> solid_fill_colour(const FillStyle& style);

struct DrawOptions {
  // Only the visible outlines, in black on a white page, no interior and no
  // clear painted: a drawing for a pen plotter or a printed page.
  bool lines = false;
  // The screen the record's steps were drawn on, where there is one: what
  // shows of the outlines is read from it where its colours tell them
  // apart, rather than drawn again.
  const Screen* screen = nullptr;
};

// Draws what the screen of `width` x `height` pixels shows after the steps
// of `record`, in their order, keeping only what is seen: a clear paints
// its viewport in the back colour; a fill's interior, a path filled by the
// even-odd rule with the solid colour or a repeating 8 x 8 pattern anchored
// to the screen as the raster's is, is painted whole unless it is of the
// colour a clear left beneath it and nothing since has painted there (as
// zelto's rows are: what it hides is left out, so it would show nothing);
// and a fill's outline is stroked one pixel wide in the outline colour
// where nearer steps do not hide it (visible_outline.h), each step clipped
// to its viewport.
// Short of memory for working out what is hidden it throws std::bad_alloc,
// having drawn nothing.
void draw_record(VectorCanvas& canvas, const DrawingRecord& record, int width, int height,
                 const DrawOptions& options = {});
