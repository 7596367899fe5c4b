/*
 * Runs a command in a detached tmux session and turns what its pane shows into numbers a test can
 * check. Every tmux call goes through one helper that adds the private socket, so the constructor,
 * the captures, the queries and the key presses all reach the same server until the destructor
 * kills it. A test usually waits by polling, takes a capture and hands the text to one of two
 * parsers: one follows colour escapes to get a lightness per cell, the other unpacks braille
 * symbols into a dot grid.
 */
#include "tmux_pane.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

// Kept clear in the pane: a display would send zelto to the window, and the
// caller's own tmux or device choice must not leak in.
const std::vector<std::string> kClean = {"TMUX=", "DISPLAY=", "WAYLAND_DISPLAY=", "ZELTO_DEVICE=",
                                         "ZELTO_SIZE=", "COLORTERM=", "TERM=xterm-256color"};

}  // namespace

TmuxPane::TmuxPane(const std::string& command, int columns, int rows) {
  static std::atomic<int> count{0};
  // The process id keeps test programs that run side by side apart, the counter the panes within
  // one program; on a shared name they would reach, and kill, each other's server.
  socket_ = "zelto-test-" + std::to_string(getpid()) + "-" + std::to_string(count++);
  RunResult r = tmux({"new-session", "-d", "-x", std::to_string(columns), "-y",
                      std::to_string(rows), command});
  // Tells only that tmux made the session: with -d it returns at once, so the command may not have
  // drawn anything yet.
  started_ = r.status == 0;
}

TmuxPane::~TmuxPane() { tmux({"kill-server"}); }

RunResult TmuxPane::tmux(std::vector<std::string> args) const {
  // These options belong to tmux itself and must stand before the subcommand. The empty
  // configuration keeps the user's own settings out of the test.
  args.insert(args.begin(), {TMUX_PATH, "-L", socket_, "-f", "/dev/null"});
  return run(args, kClean, "");
}

std::string TmuxPane::capture(bool with_colours) const {
  std::vector<std::string> args = {"capture-pane", "-p"};
  if (with_colours)
    args.push_back("-e");
  return tmux(args).out;
}

std::string TmuxPane::query(const std::string& format) const {
  std::string out = tmux({"display-message", "-p", format}).out;
  while (!out.empty() && out.back() == '\n')
    out.pop_back();
  return out;
}

void TmuxPane::keys(std::vector<std::string> keys) const {
  // Each element stays an argument of its own, so tmux can take a name such as "Enter" as that key
  // and other text as characters to type.
  keys.insert(keys.begin(), "send-keys");
  tmux(keys);
}

bool wait_until(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the clock, so it runs at least once even with a limit of zero.
  // A slow call is not cut short.
  while (!ready()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

namespace {

using Rgb = std::array<int, 3>;

// The colour that xterm's 256-colour numbers stand for.
Rgb indexed(int n) {
  static const Rgb kSixteen[16] = {{0, 0, 0},       {205, 0, 0},     {0, 205, 0},     {205, 205, 0},
                                   {0, 0, 238},     {205, 0, 205},   {0, 205, 205},   {229, 229, 229},
                                   {127, 127, 127}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                   {92, 92, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
  if (n < 16)
    return kSixteen[n];
  if (n < 232) {
    static const int kLevel[6] = {0, 95, 135, 175, 215, 255};
    // What is left is 36 * red + 6 * green + blue, each a level from 0 to 5: 208 leaves 192, so
    // levels 5, 2, 0 and the colour {255, 135, 0}.
    n -= 16;
    return {kLevel[n / 36], kLevel[n / 6 % 6], kLevel[n % 6]};
  }
  int grey = 8 + 10 * (n - 232);
  return {grey, grey, grey};
}

double lightness(const Rgb& c) { return (c[0] + c[1] + c[2]) / (3.0 * 255); }

struct Pen {
  Rgb fg{229, 229, 229};  // a terminal's usual light text
  Rgb bg{0, 0, 0};        // on a dark ground
  // Kept as a flag and applied when a cell is read, so colours set while it is on still land in
  // their own field.
  bool reverse = false;
};

void apply_sgr(const std::string& params, Pen& pen) {
  std::vector<int> p;
  std::stringstream in(params);
  std::string item;
  while (std::getline(in, item, ';'))
    p.push_back(item.empty() ? 0 : std::stoi(item));
  // A bare "ESC[m" has no parameters and means a reset, as 0 does.
  if (p.empty())
    p.push_back(0);
  for (size_t i = 0; i < p.size(); ++i) {
    int v = p[i];
    if (v == 0) {
      pen = Pen{};
    } else if (v == 7) {
      pen.reverse = true;
    } else if (v == 27) {
      pen.reverse = false;
    } else if ((v == 38 || v == 48) && i + 1 < p.size()) {
      Rgb c{};
      if (p[i + 1] == 5 && i + 2 < p.size()) {
        c = indexed(p[i + 2]);
        // Steps over the arguments; otherwise the last number of "38;5;7" would be read again as
        // reverse video.
        i += 2;
      } else if (p[i + 1] == 2 && i + 4 < p.size()) {
        c = {p[i + 2], p[i + 3], p[i + 4]};
        i += 4;
      }
      (v == 38 ? pen.fg : pen.bg) = c;
    } else if (v == 39) {
      pen.fg = Pen{}.fg;
    } else if (v == 49) {
      pen.bg = Pen{}.bg;
    } else if (v >= 30 && v <= 37) {
      pen.fg = indexed(v - 30);
    } else if (v >= 90 && v <= 97) {
      pen.fg = indexed(v - 90 + 8);
    } else if (v >= 40 && v <= 47) {
      pen.bg = indexed(v - 40);
    } else if (v >= 100 && v <= 107) {
      pen.bg = indexed(v - 100 + 8);
    }
  }
}

}  // namespace

std::vector<std::vector<double>> cell_lightness(const std::string& captured, int columns,
                                                int rows) {
  std::vector<std::vector<double>> cells(rows, std::vector<double>(columns, 0.0));
  Pen pen;  // tmux carries the attributes on from one line to the next
  int row = 0, column = 0;
  for (size_t i = 0; i < captured.size() && row < rows;) {
    auto byte = static_cast<uint8_t>(captured[i]);
    if (byte == '\n') {
      ++row;
      column = 0;
      ++i;
      continue;
    }
    if (byte == 0x1B && i + 1 < captured.size() && captured[i + 1] == '[') {
      // The parameters hold no letters, so the first one found ends the sequence; sequences other
      // than colours are skipped without taking up a column.
      size_t end = captured.find_first_of("ABCDEFGHJKSTfmhl", i + 2);
      if (end == std::string::npos)
        break;
      if (captured[end] == 'm')
        apply_sgr(captured.substr(i + 2, end - i - 2), pen);
      i = end + 1;
      continue;
    }
    // The lead byte gives the length of the UTF-8 character, so a symbol of several bytes fills
    // one cell.
    size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    std::string glyph = captured.substr(i, length);
    i += length;
    const Rgb& fg = pen.reverse ? pen.bg : pen.fg;
    const Rgb& bg = pen.reverse ? pen.fg : pen.bg;
    double light;
    if (glyph == " ")
      light = lightness(bg);
    else if (glyph == "\u2588")  // full block
      light = lightness(fg);
    else  // a partial symbol: half and half, coarsely
      light = (lightness(fg) + lightness(bg)) / 2;
    // Symbols past the width are dropped, and cells a short line never reaches keep 0.0.
    if (column < columns)
      cells[row][column] = light;
    ++column;
  }
  return cells;
}

BrailleDots braille_dots(const std::string& captured, int columns, int rows) {
  BrailleDots out;
  out.width = columns * 2;
  out.height = rows * 4;
  out.dots.assign(static_cast<size_t>(out.width) * out.height, false);
  // Dots 1 to 8 of a cell: their (x, y), bit by bit.
  static constexpr int kAt[8][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {0, 3}, {1, 3}};
  int row = 0, column = 0;
  for (size_t i = 0; i < captured.size() && row < rows;) {
    auto byte = static_cast<uint8_t>(captured[i]);
    if (byte == '\n') {
      ++row;
      column = 0;
      ++i;
      continue;
    }
    size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    // U+2800 to U+28FF: E2 A0 80 to E2 A3 BF.
    if (length == 3 && i + 2 < captured.size() && byte == 0xE2 && column < columns) {
      auto b1 = static_cast<uint8_t>(captured[i + 1]), b2 = static_cast<uint8_t>(captured[i + 2]);
      if (b1 >= 0xA0 && b1 <= 0xA3) {
        // The low two bits of the second byte and the low six of the third make the pattern: E2 A1
        // 80 gives 0x40, bit 6, the dot at (0, 3).
        const int bits = ((b1 - 0xA0) << 6) | (b2 & 0x3F);
        out.full_cells += bits == 0xFF;
        for (int bit = 0; bit < 8; ++bit)
          if (bits >> bit & 1)
            out.dots[static_cast<size_t>(row * 4 + kAt[bit][1]) * out.width + column * 2 +
                     kAt[bit][0]] = true;
      }
    }
    i += length;
    ++column;
  }
  return out;
}
