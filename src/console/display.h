// The display-mode prompt and the sending of whole display files.
#pragma once

#include <string_view>

namespace lotrin {

struct Console;

char AskDisplayMode(Console& c);
void ShowTextFile(Console& c, std::string_view name);

}  // namespace lotrin
