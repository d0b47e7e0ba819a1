// Detecting which BBS wrote EXITINFO.BBS, at start, and the call at exit.
#pragma once

#include <string_view>

namespace lotrin {

void ConvertExitInfo();
void DetectExitInfo(std::string_view name);
// A debug line for the conversion (" * " instead of " % ").
void ExitInfoDebugLine(std::string_view text);

}  // namespace lotrin
