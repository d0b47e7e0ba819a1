// Kit start-up: the door's record to its defaults, the sysop's console, the
// environment switches, the exit procedure, file sharing retries.
#pragma once

#include <string_view>

namespace lotrin {

struct Console;
struct DoorInfoRecord;

// Unit initialisation: runs before anything else.
void KitUnitInit(DoorInfoRecord& door);
// The process's signal, exit, restore and retry hooks act on `c` from here:
// it must live until the process ends.
void KitStartup(Console& c);
// True when the drop file the door will read names COM0 or cannot be found.
bool DropFileLooksLocal();

}  // namespace lotrin
