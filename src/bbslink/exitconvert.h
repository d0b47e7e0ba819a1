// EXITINFO.BBS in the BBS's own form at start becomes the RemoteAccess 2.00
// form for the run, and goes back at exit. `exitPath` is the directory of
// the drop files (empty: the current one).
#pragma once

#include <string>
#include <string_view>

#include "exitinfo/forms.h"
#include "exitinfo/ra200.h"

namespace lotrin {

struct DoorInfoRecord;

// The start call: a backup a run that died left behind is settled first;
// then the form of EXITINFO.BBS is told by its size, and an older form is
// converted (`converted` set once it is). Returns the form found, kUnknown
// for a size no form has (the file is left as it is). A missing file or a
// failed step ends the run with exit code 5.
ExitInfoForm ConvertExitInfo(DoorInfoRecord& door, std::string_view exitPath, bool& converted);
// The exit call after a start that converted: the BBS's form goes back.
void ConvertExitInfoBack(DoorInfoRecord& door, std::string_view exitPath);
// The settlement's hand-back, which commits EXITINFO.BBS in the BBS's own
// form with its other files: `bytes` gets the record the BBS wrote, with
// what the run changed in `now` mapped into it, when a backup of an older
// form is there (false when there is none: nothing to hand back). A backup
// that cannot be read ends the run with exit code 5, as at exit. Once the
// record is in place, HandedBack removes the backup, so that the exit
// converts nothing.
bool HandBackRecord(DoorInfoRecord& door, std::string_view exitPath, const ExitInfoRa200& now,
                    std::string& bytes);
void HandedBack(DoorInfoRecord& door, std::string_view exitPath);
// The form of the file `name` in `exitPath`, converted as at start.
ExitInfoForm DetectExitInfo(DoorInfoRecord& door, std::string_view exitPath, std::string_view name,
                            bool& converted);
// A debug line for the conversion (" * " instead of " % ").
void ExitInfoDebugLine(DoorInfoRecord& door, std::string_view text);

}  // namespace lotrin
