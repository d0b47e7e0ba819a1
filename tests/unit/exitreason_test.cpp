// The exit path's reason texts: one for every exit code the door ends with,
// the number for 11 (a title screen or the turns file that could not be
// had), which has none, and for a code that is not the door's own; and
// how a file that stands in the way is named.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "door/exitcode.h"
#include "scratch_dir.h"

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

// A file in the way: its path from the root and what is wrong with it. A
// link is named as such (the door writes nothing through one), unless it
// leads to a directory, which is what the door then finds there.
TEST(ExitReasonTest, FileProblemNamesWhatIsInTheWay) {
  const fixtures::ScratchDir scratch("lotrin-problem-");
  ASSERT_TRUE(scratch.Made());
  const std::string dir = std::filesystem::canonical(scratch.Path()).string() + "/";
  ASSERT_EQ(mkdir((dir + "Sub").c_str(), 0755), 0);
  std::ofstream(dir + "Notes") << "my notes\n";
  ASSERT_EQ(symlink((dir + "Notes").c_str(), (dir + "Lotrin.TRN").c_str()), 0);
  ASSERT_EQ(symlink((dir + "Gone").c_str(), (dir + "LT_01.LOG").c_str()), 0);
  ASSERT_EQ(symlink((dir + "Sub").c_str(), (dir + "LTSCORES.ANS").c_str()), 0);
  struct Case {
    const char* given;
    const char* shown;  // as it is on disk
    int rc;
    const char* why;
  } cases[] = {
      {"lotrin.trn", "Lotrin.TRN", 5, "a symbolic link"},
      {"LT_01.LOG", "LT_01.LOG", 2, "a symbolic link"},
      {"LTSCORES.ANS", "LTSCORES.ANS", 5, "a directory"},
      {"sub", "Sub", 5, "a directory"},
      {"Notes", "Notes", 5, "File access denied"},
      {"Missing", "Missing", 2, "File not found"},
      {"Notes", "Notes", 99, "DOS result 99"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileProblem(dir + c.given, c.rc), dir + c.shown + " (" + c.why + ")") << c.given;
  }
}

}  // namespace
}  // namespace lotrin
