// A tmux server of the test's own, on a private socket, with one pane of a
// fixed size: a terminal that a test can type into and read, as a person
// would look at it.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "subprocess.h"

class TmuxPane {
 public:
  // Starts `command` (run by the shell) in a detached pane of columns x rows.
  TmuxPane(const std::string& command, int columns, int rows);
  ~TmuxPane();  // kills the server and every process in its pane

  bool started() const { return started_; }
  RunResult tmux(std::vector<std::string> args) const;
  // What the pane shows, one line per row; with_colours adds the escape
  // sequences of each cell's colours and attributes.
  std::string capture(bool with_colours = false) const;
  // A tmux format (such as "#{cursor_y}") of the pane.
  std::string query(const std::string& format) const;
  void keys(std::vector<std::string> keys) const;

 private:
  std::string socket_;
  bool started_ = false;
};

// Polls `ready` until it holds or `limit` has passed; false on time-out.
bool wait_until(const std::function<bool()>& ready,
                std::chrono::milliseconds limit = std::chrono::seconds(60));

// How light each cell of a pane looks, from 0 (black) to 1 (white), read
// from a capture with colours: a blank shows its background, a full block
// its foreground, any other symbol counts as half of each.
std::vector<std::vector<double>> cell_lightness(const std::string& captured, int columns,
                                                int rows);

// The braille dots of a plain capture (without colours): columns * 2 x
// rows * 4 of them, row after row, true where a cell's symbol sets the dot
// (U+2800 plus one bit a dot; any other character sets none). Also counts
// the cells whose eight dots are all set.
struct BrailleDots {
  int width = 0;
  int height = 0;
  std::vector<bool> dots;
  int full_cells = 0;
  bool at(int x, int y) const { return dots[static_cast<size_t>(y) * width + x]; }
};
BrailleDots braille_dots(const std::string& captured, int columns, int rows);
