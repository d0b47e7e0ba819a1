// The door's exit codes: what the BBS learns of how the run ended. Every
// end of the door names one of these.
#pragma once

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
  kMissingScreen = 11,  // a title screen or the turns file could not be had
  kCtrlBreak = 255,     // the sysop hit Ctrl-Break (Ctrl-C, SIGINT)
};

// The run-time error that ends a run whose write of a file it must keep
// (the day's files, the drop files) failed with a DOS result: one that no
// exit code above means, so that the BBS is not told "EXITINFO.BBS not
// found" for a directory it cannot write. Refused by the file system
// (access denied): 150, write-protected; any other failure of a file
// service: 101, a write error; I/O errors keep their own code.
inline int WriteFailureCode(int dosResult) {
  if (dosResult >= 100) return dosResult;
  return dosResult == 5 ? 150 : 101;
}

// Ends the door with the code, through the exit procedure.
[[noreturn]] inline void Halt(ExitCode code) {
  plat::Halt(static_cast<int>(code));
}

}  // namespace lotrin
