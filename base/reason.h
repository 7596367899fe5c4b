// Why something failed, and the one way the program says it.
#pragma once

#include <string>
#include <string_view>

// Why a step failed, as the line on standard error gives it after the
// program's name: "can not create p.png: Permission denied".
using Reason = std::string;

// Writes `reason` on standard error as the program's own line:
// "zelto: REASON".
void say_reason(std::string_view reason);
