// Detecting which BBS wrote EXITINFO.BBS, at start, and the call at exit.
#pragma once

#include <string_view>

namespace lotrin {

void ConvertExitInfo();
void DetectExitInfo(std::string_view name);
// A debug line for the conversion (" * " instead of " % ").
void ExitInfoDebugLine(std::string_view text);
// Where the conversion's debug lines go: the kit installs its debug-log
// writer, which stamps `text` behind `marker`. Without one they go nowhere.
using DebugWriter = void (*)(std::string_view marker, std::string_view text);
void SetExitInfoDebugWriter(DebugWriter writer);

}  // namespace lotrin
