// The door's exit codes: what the BBS learns of how the run ended. Every
// end of the door names one of these.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/runtime.h"

namespace lotrin {

enum class ExitCode : int {
  kNormal = 0,          // a game-level end: quit, refusal, usage text
  kCarrierLost = 1,     // the caller hung up (also SIGHUP, SIGTERM)
  kTimeLimit = 2,       // the caller's minutes ran out
  kInactivity = 3,      // the caller sat idle past the limit
  kNoDorinfo = 4,       // DORINFO1.DEF missing
  kNoExitInfo = 5,      // EXITINFO.BBS missing
  kDirectory = 6,       // a directory that cannot be found or entered
  kCtsTimeout = 7,      // the line took no byte for the transmit time-out
  kRaxit = 8,           // forced exit through the RAXIT semaphore
  kLockTimeout = 9,     // a file lock that was never had
  kDoorDirectory = 10,  // the door cannot write its own files (found at start)
  kMissingScreen = 11,  // a title screen or the turns file could not be had
  kDayFiles = 12,       // the drop files are settled, a day file was not written
  kCtrlBreak = 255,     // the sysop hit Ctrl-Break (Ctrl-C, SIGINT)
};

// The run-time error that ends a run whose write-back of the caller's time
// to the drop files failed with a DOS result: one that no exit code above
// means, so that the BBS is not told "EXITINFO.BBS not found" for a
// directory it cannot write. Refused by the file system (access denied):
// 150, write-protected; any other failure of a file service: 101, a write
// error; I/O errors keep their own code.
inline int WriteFailureCode(int dosResult) {
  if (dosResult >= 100) return dosResult;
  return dosResult == 5 ? 150 : 101;
}

// A step of the exit procedure that failed. The run is ending already, with
// the code its first end chose, so the failure ends nothing and changes no
// code; it is kept here for the exit routine, which gives it its own line.
// After a normal end the first one is the run's end. `code` is what it
// would have ended the run with at any other time: an exit code's number,
// or a run-time error's code with the place it was raised.
struct ExitStepFailure {
  int code = 0;
  bool runError = false;
  const char* file = nullptr;
  int line = 0;
  std::string detail;  // what failed, the file and why, for the sysop
};

// What the exit routine tells the sysop beside the code of the end.
struct ExitNotes {
  // The file and what is wrong with it. Empty: the reason alone.
  std::string detail;
  std::vector<ExitStepFailure> stepFailures;
};

// The reason text of an exit code (an ExitCode's number): its name, or the
// number when it has none.
std::string ExitReasonText(int code);
// The text of a run-time error code (a DOS result among them), null when
// it has none.
const char* RunErrorText(int code);
// A file and what is wrong with it, for the sysop: the path, then in
// brackets "a directory", "a symbolic link" or the text of the DOS result.
// A refusal (5) of something that is no regular file says "not a regular
// file"; given the bound its reader holds it to, that of a file past it
// says "larger than N bytes".
std::string FileProblem(std::string_view path, int dosResult, std::int64_t maxBytes = 0);
// The path as it is on disk, from the root, so that the sysop can go and
// look.
std::string DiskPath(std::string_view path);

// Ends the door with the code, through the exit procedure.
[[noreturn]] inline void Halt(ExitCode code) {
  plat::Halt(static_cast<int>(code));
}
// The same, the sysop told `detail` beside the reason.
[[noreturn]] inline void Halt(ExitNotes& notes, ExitCode code, std::string detail) {
  notes.detail = std::move(detail);
  Halt(code);
}

}  // namespace lotrin
