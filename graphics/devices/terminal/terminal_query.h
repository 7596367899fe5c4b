// Asking the terminal itself which pictures it shows, rather than trusting
// the environment alone: a kitty graphics query, a query of the largest
// sixel picture it takes (XTSMGRAPHICS), and last a Primary Device
// Attributes query (DA1), which every terminal answers, so that the wait
// ends as soon as that answer is in.
#pragma once

#include <string>
#include <string_view>

// The kitty query: image 31, one pixel, nothing stored.
constexpr std::string_view kKittyQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
// The sixel geometry (item 2), read (1): answered "CSI ? 2 ; 0 ; W ; H S".
constexpr std::string_view kSixelLimitQuery = "\x1b[?2;1;0S";
constexpr std::string_view kDa1Query = "\x1b[c";

// What is sent: without the kitty query where `kitty` is false (inside
// tmux or screen, which take its APC string for the window's title).
std::string graphics_query(bool kitty);

// How long a terminal may take to answer before it is taken to answer
// nothing.
constexpr int kQueryLimitMs = 100;

// What the terminal answered.
struct TerminalReplies {
  bool answered = false;  // its DA1 answer came, and with it all the rest
  bool sixels = false;    // the DA1 answer lists attribute 4
  bool kitty = false;     // it took the kitty query: "OK" for image 31
  // Whatever else came meanwhile, in order: keys typed ahead, which the key
  // wait still takes.
  std::string rest;
  // The largest sixel picture it takes, in pixels, where it said (else 0).
  int sixel_width = 0;
  int sixel_height = 0;
  bool operator==(const TerminalReplies&) const = default;
};

// Reads the bytes that came from the terminal since the query.
TerminalReplies read_replies(std::string_view bytes);

// Whether `key`, one whole key as the key wait reads it, is an answer of the
// terminal arriving late (a DA1 answer, a kitty graphics answer, a sixel
// geometry answer), which
// is no key of the user's.
bool is_terminal_reply(std::string_view key);

// Sends `query` to the terminal `fd` (held in the key-wait settings) and
// reads its answers, until the DA1 answer or kQueryLimitMs.
TerminalReplies ask_terminal(int fd, std::string_view query);
