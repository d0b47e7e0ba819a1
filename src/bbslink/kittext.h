// The kit's text routines that reach past the text: the directory check,
// which ends the run, and the date and time of now. The pure routines are
// in common/text.h, included here for the kit and the game.
#pragma once

#include <string>
#include <string_view>

#include "common/text.h"

namespace lotrin {

struct Console;

// Makes sure the directory exists; returns it with one separator appended
// ("\" for the empty text, meaning the current directory). Ends the run
// with exit code 6 when it cannot be entered.
std::string CheckDir(Console& c, std::string_view dir);
std::string DateText();  // MM-DD-YY of now
std::string TimeText();  // HH:MM:SS of now

}  // namespace lotrin
