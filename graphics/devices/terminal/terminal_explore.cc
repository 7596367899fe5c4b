/*
 * Turns mouse reports into changes of the view: its side, turn, height and place. act() measures
 * the pointer in the room's pixels, starts from placement() and hands the geometry to the shared
 * zoom, pan and turn rules. While the view is fitted, its place is worked out afresh from the room
 * at each call; otherwise it comes from the stored one. Reports must come in order, since drags
 * and double clicks are measured from earlier ones.
 */
#include "terminal_explore.h"

#include <cmath>
#include <cstdlib>

TerminalExplore::TerminalExplore(const SurfaceSource& source, const ViewScreens& screens)
    : source_(source),
      screens_(screens),
      first_side_(source.first_side()),
      first_turn_(source.first_turn()),
      first_height_(source.first_height()),
      side_(first_side_),
      turn_(first_turn_),
      height_(first_height_) {
  drag_.dial = dial_place(side_, turn_);
}

ScreenSize TerminalExplore::side_screen() const {
  return turned_screen(source_, side_, turn_, screens_);
}

ViewRoom TerminalExplore::view_room(const ExploreRoom& room) const {
  const ScreenSize side = side_screen();
  return {room.box.columns * room.unit_width, room.box.rows * room.unit_height, side.width,
          side.height};
}

Placement TerminalExplore::placement(const ExploreRoom& room) const {
  const ViewRoom r = view_room(room);
  if (fitted_)
    return place(r.window_width, r.window_height, r.screen_width, r.screen_height);
  // The stored view is held to the room given now, which may differ from the one it was made in.
  return keep_over(view_, r);
}

double TerminalExplore::zoom(const ExploreRoom& room) const {
  const ScreenSize side = side_screen();
  // A picture 160 dots wide of a screen 640 wide gives 0.25; a screen without width gives 1.
  return side.width > 0 ? static_cast<double>(placement(room).width) / side.width : 1.0;
}

bool TerminalExplore::lift(float factor) {
  const float next = lifted(height_, factor);
  // An unchanged height, as at a limit, reports no change.
  if (next == height_)
    return false;
  height_ = next;
  return true;
}

bool TerminalExplore::act(const MouseReport& report, int64_t now_ms, const ExploreRoom& room) {
  const ViewRoom r = view_room(room);
  const Placement now = placement(room);
  // The pointer at the middle of its cell, in the picture's pixels.
  const int x = (report.column - room.box.left) * room.unit_width + room.unit_width / 2;
  const int y = (report.row - room.box.top) * room.unit_height + room.unit_height / 2;
  // Taken before the cases below overwrite the last cell; they count only for a moved report,
  // after a press has set that cell.
  const int columns = report.column - last_column_, rows = report.row - last_row_;
  Placement next = now;
  switch (report.button) {
    case MouseButton::kWheelUp:
    case MouseButton::kWheelDown: {
      const int steps = report.button == MouseButton::kWheelUp ? 1 : -1;
      if (report.shift)
        return lift(std::pow(kLiftStep, static_cast<float>(steps)));
      next = ::zoom(now, steps, x, y, r);
      break;
    }
    case MouseButton::kLeft:
      if (!report.pressed)
        return false;
      last_column_ = report.column;
      last_row_ = report.row;
      if (report.moved) {
        next = pan(now, columns * room.unit_width, rows * room.unit_height, r);
        break;
      }
      if (now_ms - pressed_at_ <= kDoubleClickMs &&
          std::abs(report.column - pressed_column_) <= 1 &&
          std::abs(report.row - pressed_row_) <= 1) {
        // The first view again; a third press starts afresh.
        pressed_at_ = -kDoubleClickMs - 1;
        // Asked before the resets, after which first() would be true regardless.
        const bool changed = !first();
        side_ = first_side_;
        turn_ = first_turn_;
        // The dial must follow the side and turn, or the next right drag would go on from the old
        // angle.
        drag_.dial = dial_place(side_, turn_);
        height_ = first_height_;
        fitted_ = true;
        return changed;
      }
      pressed_at_ = now_ms;
      pressed_column_ = report.column;
      pressed_row_ = report.row;
      return false;
    case MouseButton::kRight: {
      if (!report.pressed)
        return false;
      last_column_ = report.column;
      last_row_ = report.row;
      if (!report.moved) {
        drag_.down = 0;
        return false;
      }
      const DragTurn turn = drag_turn(drag_, columns * room.hand_width, rows * room.hand_height);
      bool changed = false;
      // A drag up or down alone leaves the turn as it is, a first
      // picture's turn of part of a degree among them.
      if (columns != 0 && (turn.turn.side != side_ || turn.turn.past != turn_)) {
        // Read before side_ and turn_ change, as side_screen() depends on both.
        const ScreenSize before = side_screen();
        if (!fitted_)
          view_ = now;
        side_ = turn.turn.side;
        turn_ = turn.turn.past;
        // Another screen for the turned grid: the whole of it, fitted.
        if (side_screen() != before)
          fitted_ = true;
        changed = true;
      }
      // lift() stands first so that it runs even when the turn has already changed the view.
      if (turn.notches != 0)
        changed = lift(std::pow(kLiftNotch, static_cast<float>(turn.notches))) || changed;
      return changed;
    }
    default:
      return false;
  }
  const Placement whole = place(r.window_width, r.window_height, r.screen_width, r.screen_height);
  if (next == now)
    return false;
  // Zooming back out to the whole picture makes it fitted again, so it follows later changes of
  // the room.
  fitted_ = next == whole;
  view_ = next;
  return true;
}
