// Why something failed, and the one way the program says it.
//
// A reason is why a step failed, as the line on standard error gives it
// after the program's name: "can not create p.png: Permission denied".
// Every step that can fail with one has the same shape: what it returns
// says whether it failed (false, nullptr or nullopt), and its last
// parameter, `std::string* err`, is given the reason when it does:
//
//   bool write_png(int fd, const Screen& screen, std::string* err);
#pragma once

#include <string_view>

// Writes `reason` on standard error as the program's own line:
// "zelto: REASON".
void say_reason(std::string_view reason);
