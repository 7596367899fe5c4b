#include "reason.h"

#include <cstdio>

void say_reason(std::string_view reason) {
  // What the program has said on standard output comes first, so that where
  // both go to one place the reason stands after the dialogue it ends.
  std::fflush(stdout);
  std::fprintf(stderr, "zelto: %.*s\n", static_cast<int>(reason.size()), reason.data());
}
