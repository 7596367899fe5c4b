// Where the screen stands in a window when it is shown whole: magnified by a
// whole factor so that every pixel stays a crisp square, or, where even the
// screen itself does not fit, reduced to the largest size that does; centred
// with black around it.
#pragma once

// The largest whole factor by which a `width` x `height` screen fits in a
// `room_width` x `room_height` area; 1 where even the screen itself does not
// fit.
int whole_scale(int room_width, int room_height, int width, int height);

// The screen drawn in a window: its top left at window pixel (left, top),
// spread over `width` x `height` window pixels. Either may be negative where
// the picture is larger than the window and its edges are out of view.
struct Placement {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Placement&) const = default;
};

// The whole screen in a window of the given size. A screen that fits is
// magnified by whole_scale; a larger one is reduced to the largest size of
// its shape that fits, a side cut to a whole pixel. Centred, an odd pixel
// left over going to the right or bottom.
Placement place(int window_width, int window_height, int width, int height);

// Which pixels of the window a picture of `size` pixels starting at `at`
// covers, along one side of `room` pixels: the picture's own start where it
// fits, else kept over the whole side, none of it left out of use.
int keep_in_view(int at, int size, int room);
