// Asking the terminal itself which pictures it shows, rather than trusting
// the environment alone: a kitty graphics query followed by a Primary
// Device Attributes query (DA1), which every terminal answers, so that the
// wait ends as soon as that answer is in.
#pragma once

#include <string>
#include <string_view>

// The kitty query (image 31, one pixel, nothing stored) and then DA1.
constexpr std::string_view kGraphicsQuery =
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
    "\x1b[c";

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
  bool operator==(const TerminalReplies&) const = default;
};

// Reads the bytes that came from the terminal since the query.
TerminalReplies read_replies(std::string_view bytes);

// Whether `key`, one whole key as the key wait reads it, is an answer of the
// terminal arriving late (a DA1 answer, a kitty graphics answer), which
// is no key of the user's.
bool is_terminal_reply(std::string_view key);

// Sends the query to the terminal `fd` (held in the key-wait settings) and
// reads its answers, until the DA1 answer or kQueryLimitMs.
TerminalReplies ask_terminal(int fd);
