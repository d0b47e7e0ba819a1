#include "door/debuglog.h"

#include <string>
#include <utility>

#include "common/bounded.h"
#include "common/text.h"
#include "door/doorinfo.h"
#include "door/exitcode.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/runtime.h"

namespace lotrin {
namespace {

// A line that cannot be written ends the run with a run-time error; inside
// the exit procedure, which is ending the run already, the end goes on
// without the debug log, and the exit routine tells the sysop.
void Failed(DoorInfoRecord& door, int rc, const std::string& name, int line) {
  if (!plat::Exiting()) plat::RunError(rc, __FILE__, line);
  door.DebugLog = false;
  ExitStepFailure failure;
  failure.code = rc;
  failure.runError = true;
  failure.file = __FILE__;
  failure.line = line;
  failure.detail = "Debug log not written at exit: " + FileProblem(name, rc);
  door.Exit.stepFailures.push_back(std::move(failure));
}

}  // namespace

void DebugLineMarked(DoorInfoRecord& door, std::string_view marker, std::string_view text) {
  if (!door.DebugLog) return;
  std::string name = door.StateDir.str() + "DEBUG" + door.NodeTag.str() + ".OMD";
  std::string line = Cut255(std::string(marker) + DateText(plat::Now()) + "  " +
                            TimeText(plat::Now()) + "   " + std::string(text)) +
                     "\r\n";
  plat::DosFile f;
  int rc = plat::FileAppend(f, name, plat::Share::kDenyNone);
  if (rc != 0) rc = plat::FileCreate(f, name, plat::Share::kDenyNone);
  if (rc != 0) return Failed(door, rc, name, __LINE__);
  rc = plat::FileWriteClose(f, line.data(), line.size());
  if (rc != 0) return Failed(door, rc, name, __LINE__);
}

void DebugLine(DoorInfoRecord& door, std::string_view text) {
  DebugLineMarked(door, " % ", text);
}

}  // namespace lotrin
