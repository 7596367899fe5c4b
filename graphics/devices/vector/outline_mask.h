// Which pixels of the finished picture show a polygon's outline: the pixels
// where the last operation that reaches them, the one in front, is a fill
// whose outline covers them. A clear, or a fill's interior, in front of an
// outline hides it.
#pragma once

#include <optional>

#include "drawing_record.h"
#include "graphics/screen.h"

// The record replayed by the raster onto a screen of `width` x `height`,
// exactly as the screen got it, every outline in colour 1 and everything
// else in 0: rows held and drawn front to back as the screen's were.
// May throw std::bad_alloc.
Screen outline_mask(const DrawingRecord& record, int width, int height);

// The same mask read from `screen`, the screen the record's steps were
// drawn on, where its colours tell the outlines from all else: every fill
// outlined in one colour that no clear, no fill's interior and no pixel
// left as the screen began (colour 0) can have, so that a pixel of that
// colour is an outline in front. nullopt where they do not.
// May throw std::bad_alloc.
std::optional<Screen> outline_mask_of(const DrawingRecord& record, const Screen& screen);
