// The exit path's reason texts: one for every exit code the door ends with,
// the number for 11 (a title screen or the turns file that could not be
// had), which has none, and for a code that is not the door's own.
#include <gtest/gtest.h>

#include "door/exitcode.h"

namespace lotrin {
namespace {

TEST(ExitReasonTest, TextOfEveryExitCode) {
  struct Case {
    ExitCode code;
    int number;  // what the BBS sees
    const char* text;
  } cases[] = {
      {ExitCode::kNormal, 0, "Normal Termination"},
      {ExitCode::kCarrierLost, 1, "Carrier Lost"},
      {ExitCode::kTimeLimit, 2, "Time Limit Exceeded"},
      {ExitCode::kInactivity, 3, "User Inactivity Timeout"},
      {ExitCode::kNoDorinfo, 4, "Cannot Find Dorinfo1.Def"},
      {ExitCode::kNoExitInfo, 5, "Cannot Find ExitInfo.Bbs"},
      {ExitCode::kDirectory, 6, "Directory Change/Read Error"},
      {ExitCode::kCtsTimeout, 7, "CTS Timeout"},
      {ExitCode::kRaxit, 8, "Forced Exit via RAXIT Semaphore"},
      {ExitCode::kLockTimeout, 9, "File Lock Timeout"},
      {ExitCode::kDoorDirectory, 10, "Door Directory Not Writable"},
      {ExitCode::kMissingScreen, 11, "11"},
      {ExitCode::kDayFiles, 12, "Day File Write Error"},
      {ExitCode::kCtrlBreak, 255, "Sysop Hit Ctrl-Break!"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<int>(c.code), c.number) << c.text;
    EXPECT_EQ(ExitReasonText(c.number), c.text) << c.number;
  }
  for (const int other : {13, 100, 150, 254, 256, -1}) {
    EXPECT_EQ(ExitReasonText(other), std::to_string(other));
  }
}

}  // namespace
}  // namespace lotrin
