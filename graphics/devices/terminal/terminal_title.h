// The terminal's title while a picture is shown: where a grab tells what it
// saved, since the picture covers the text and the dialogue is elsewhere.
// The title the terminal had is kept on its title stack (xterm's, which
// kitty, tmux and others share) for as long as the picture holds the
// terminal, and comes back when it lets go.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Pushes the terminal's window and icon titles, and pops them again.
constexpr std::string_view kTitlePush = "\x1b[22;0t";
constexpr std::string_view kTitlePop = "\x1b[23;0t";

// The sequence that sets the title to `text`, each control character in it
// (C0, DEL, and C1 as UTF-8) and each byte that is not part of a valid UTF-8
// character shown as '?', so that none can end the sequence early or start
// another.
std::string title_sequence(std::string_view text);

// What the title says after a grab, under the program's title `title`: the
// file saved, or why there is none.
std::string grab_title(std::string_view title, const std::optional<std::string>& saved,
                       std::string_view reason);
