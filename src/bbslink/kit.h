// Kit start-up: DoorInfo defaults, the sysop's console, the environment
// switches, the exit procedure, file sharing retries; and the debug log.
#pragma once

#include <string_view>

namespace lotrin {

struct Console;

// Unit initialisation: runs before anything else.
void KitUnitInit();
void KitStartup(Console& c);
void DebugLine(std::string_view text);
// Appends a stamped line to the debug log with the given marker (" % ").
void DebugLineMarked(std::string_view marker, std::string_view text);
// True when the drop file the door will read names COM0 or cannot be found.
bool DropFileLooksLocal();

}  // namespace lotrin
