// A directory where the door expects one of its files or a drop file: each
// such end says which file is wrong, with the exit code the README gives
// for it, and leaves the drop files as the BBS wrote them. A day file that
// is no file (a directory, a named pipe) is no reason to close the game:
// each follows its own rule for a file that will not open. Every run is the
// built door on a pty with the clock frozen at 2026-12-20 10:17:05.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "door_fixture.h"

namespace lotrin::e2e {
namespace {

const std::string kStamp = " ! 12-20-26  10:17:05   ";
const std::string kNotice = "Sorry, Lotrin cannot be played right now.";
const std::string kMissingArt = "\xE2\x96\xA0 Missing ANSI or ASCII File!";
// The caller's turns today, in the turns file unless it is the one in place.
const std::string kTurns = "Jane Doe:7\r\n";

// The screen's rows whole and end to end, so that a line wrapped at the
// screen's edge reads as the sysop reads it, blanks at the edge included.
std::string Rows(Door* d) {
  std::string all;
  for (int r = 1; r <= kRows; ++r) all += Row(d, r);
  return all;
}

struct InPlaceCase {
  const char* name;
  bool inDoorDir;      // the entry stands beside the door (else the drop files)
  const char* file;    // the name it takes
  int exitCode;        // 0: the game plays on
  std::string reason;  // the exit line's reason, before ": " and the path
  bool named;          // the exit line names the entry's path
  bool errLog;         // LT_01.ERR holds the exit line (it cannot when it is the directory)
  bool notice;         // the caller is told the game is closed
  char key = 0;        // when it plays on: a key at the menu,
  const char* shows = nullptr;  // and what the door then shows
  bool pipe = false;            // a named pipe rather than a directory
  bool missingArt = false;      // the sysop is told a title screen is missing
};

std::vector<InPlaceCase> Cases() {
  const std::string door = "Door Directory Not Writable";
  return {
      {"Dorinfo", false, "DORINFO1.DEF", 4, "Cannot Find Dorinfo1.Def", true, true, false},
      {"Exitinfo", false, "EXITINFO.BBS", 5, "Cannot Find ExitInfo.Bbs", true, true, false},
      // Without a date nothing is reset: the caller's turns stand.
      {"DateFile", true, "Lotrin.DTE", 0, "", false, false, false},
      {"DateFilePipe", true, "Lotrin.DTE", 0, "", false, false, false, 0, nullptr, true},
      // A barred list that cannot be read bars nobody.
      {"BarredList", true, "Lotrin.USR", 0, "", false, false, false},
      {"BarredListPipe", true, "Lotrin.USR", 0, "", false, false, false, 0, nullptr, true},
      // A turns file that cannot be read ends the run at start, naming it.
      {"TurnsFile", true, "Lotrin.TRN", 11, "11", true, true, false},
      {"TurnsFilePipe", true, "Lotrin.TRN", 11, "11", true, true, false, 0, nullptr, true},
      {"TurnsLock", true, "Lotrin.LCK", 10, door, true, true, true},
      {"PlayerLog", true, "LT_01.LOG", 10, door, true, true, true},
      {"ErrorLog", true, "LT_01.ERR", 10, door, true, false, true},
      {"ColourTitle", true, "Lotrin.ANS", 11, "11", false, true, false, 0, nullptr, false, true},
      {"HelpPages", true, "Lotrin.Hlp", 0, "", false, false, false, 'h',
       "Lotrin.Hlp file not found!"},
  };
}

class DirectoryInPlace : public DoorTest, public ::testing::WithParamInterface<InPlaceCase> {};

TEST_P(DirectoryInPlace, NamesTheFileWithItsCode) {
  const InPlaceCase& c = GetParam();
  const std::string path = c.inDoorDir ? DoorFile(c.file) : NodeFile(c.file);
  ::unlink(path.c_str());
  if (c.pipe) {
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  } else {
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  }
  const bool turnsKept = std::string(c.file) != "Lotrin.TRN";
  if (turnsKept) {
    WriteFile(DoorFile("Lotrin.TRN"), kTurns);
  }
  const std::string dorinfoBefore =
      c.inDoorDir ? ReadFile(NodeFile("DORINFO1.DEF")) : std::string();
  const std::string exitinfoBefore = c.inDoorDir ? Exitinfo() : std::string();
  Start();
  if (c.exitCode == 0) {
    ASSERT_TRUE(AtMenu()) << Dump(door);
    EXPECT_EQ(Row(door, 23).substr(0, 8), "  7     ") << "today's turns" << Dump(door);
    if (c.key != 0) {
      ASSERT_TRUE(Send(door, std::string(1, c.key)));
      EXPECT_TRUE(WaitText(door, c.shows)) << Dump(door);
      ASSERT_TRUE(AtMenu()) << Dump(door);
    }
    EXPECT_EQ(Quit(), 0) << Dump(door);
    EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), kTurns);
    EXPECT_FALSE(Exists(DoorFile("LT_01.ERR")));
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_EQ(c.pipe ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode), true) << "left in its place";
    std::filesystem::remove_all(path);
    return;
  }
  EXPECT_EQ(WaitExit(door), c.exitCode) << Dump(door);
  std::string line = kStamp + c.reason;
  if (c.named) line += ": " + path + (c.pipe ? " (not a regular file)" : " (a directory)");
  EXPECT_NE(Rows(door).find(line), std::string::npos) << line << Dump(door);
  EXPECT_EQ(Screen(door).find(kNotice) != std::string::npos, c.notice) << Dump(door);
  EXPECT_EQ(Screen(door).find(kMissingArt) != std::string::npos, c.missingArt) << Dump(door);
  EXPECT_EQ(Screen(door).find("Player: "), std::string::npos) << "nothing is played";
  CloseDoor(door);
  door = nullptr;
  if (c.errLog) {
    const std::string err = ReadFile(DoorFile("LT_01.ERR"));
    EXPECT_NE(err.find(line + "\r\n\r\n"), std::string::npos) << err;
  }
  if (c.inDoorDir) {
    EXPECT_EQ(ReadFile(NodeFile("DORINFO1.DEF")), dorinfoBefore);
    EXPECT_EQ(Exitinfo(), exitinfoBefore);
  }
  if (turnsKept) {
    EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), kTurns);
  }
  EXPECT_FALSE(Exists(DoorFile("LT_01.LOG")) && c.exitCode != 10) << "no run-time error";
  std::filesystem::remove_all(path);
}

INSTANTIATE_TEST_SUITE_P(InPlace, DirectoryInPlace, ::testing::ValuesIn(Cases()), ByName());

// A remote caller is told only that the game is closed; what is wrong goes
// where the sysop reads: the sysop's console, or without one the door's
// standard error.
class InPlaceRemote : public RemoteDoorTest, public ::testing::WithParamInterface<bool> {};

TEST_P(InPlaceRemote, CallerIsToldTheSysopWhy) {
  const bool console = GetParam();
  const std::string path = DoorFile("Lotrin.LCK");
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  RemoteOptions opt;
  opt.line = LineSetup::kSocketPair;  // standard error apart from the caller's line
  opt.sysopTty = console;
  ASSERT_NE(StartLine(opt), nullptr);
  EXPECT_EQ(WaitExit(door), 10) << Dump(door);
  const std::string line = kStamp + "Door Directory Not Writable: " + path + " (a directory)";
  EXPECT_NE(Screen(door).find(kNotice), std::string::npos) << Dump(door);
  EXPECT_EQ(Screen(door).find("Door Directory"), std::string::npos) << Dump(door);
  if (console) {
    ASSERT_NE(remote.sysop, nullptr);
    Pump(remote.sysop, 200);
    std::string shown = Screen(remote.sysop);
    std::erase(shown, '\n');
    EXPECT_NE(shown.find(line), std::string::npos) << Dump(remote.sysop);
  } else {
    EXPECT_NE(ReadFile(remote.stderrFile).find(line), std::string::npos)
        << ReadFile(remote.stderrFile);
  }
  EXPECT_NE(ReadFile(DoorFile("LT_01.ERR")).find(line + "\r\n\r\n"), std::string::npos);
  std::filesystem::remove_all(path);
}

INSTANTIATE_TEST_SUITE_P(InPlace, InPlaceRemote, ::testing::Values(true, false),
                         [](const auto& info) {
                           return std::string(info.param ? "SysopConsole" : "StandardError");
                         });

}  // namespace
}  // namespace lotrin::e2e
