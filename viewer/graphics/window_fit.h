// Where the screen stands in a window: magnified by a whole factor so that
// every pixel stays a crisp square, and centred with black around it.
#pragma once

// The largest whole factor by which a `width` x `height` screen fits in a
// `room_width` x `room_height` area; 1 where even the screen itself does not
// fit, since the picture is never shrunk.
int whole_scale(int room_width, int room_height, int width, int height);

// The screen drawn in a window of the given size: each screen pixel becomes
// a `scale` x `scale` square, the picture's top left at (left, top). Centred,
// an odd pixel left over going to the right or bottom; left or top is
// negative where a window smaller than the screen cuts its edges.
struct Placement {
  int scale = 1;
  int left = 0;
  int top = 0;
  bool operator==(const Placement&) const = default;
};
Placement place(int window_width, int window_height, int width, int height);
