// The debug log (OM_DEBUG=ON): stamped lines in DEBUGnn.OMD beside the
// door's changing files. Nothing is written while it is off.
#pragma once

#include <string_view>

namespace lotrin {

struct DoorInfoRecord;

// The log is the door's record's: it says whether there is one, where, and
// takes the failure of one that cannot be written.
void DebugLine(DoorInfoRecord& door, std::string_view text);
// Appends a stamped line to the debug log with the given marker (" % ").
void DebugLineMarked(DoorInfoRecord& door, std::string_view marker, std::string_view text);

}  // namespace lotrin
