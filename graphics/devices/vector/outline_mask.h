// Which pixels of the finished picture show a polygon's outline: the pixels
// where the last operation that reaches them, the one in front, is a fill
// whose outline covers them. A clear, or a fill's interior, in front of an
// outline hides it.
#pragma once

#include "drawing_record.h"
#include "graphics/screen.h"

// The record replayed by the raster onto a screen of `width` x `height`,
// exactly as the screen got it, every outline in colour 1 and everything
// else in 0: rows held and drawn front to back as the screen's were.
// May throw std::bad_alloc.
Screen outline_mask(const DrawingRecord& record, int width, int height);
