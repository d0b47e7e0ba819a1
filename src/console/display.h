// The display-mode prompt and the sending of whole display files.
#pragma once

#include <string_view>

namespace lotrin {

char AskDisplayMode();
void ShowTextFile(std::string_view name);

}  // namespace lotrin
