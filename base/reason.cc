#include "reason.h"

#include <cstdio>

void say_reason(std::string_view reason) {
  std::fprintf(stderr, "zelto: %.*s\n", static_cast<int>(reason.size()), reason.data());
}
