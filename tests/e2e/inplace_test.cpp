// A directory where the door expects one of its files or a drop file: each
// such end says which file is wrong, with the exit code the README gives
// for it, and leaves the drop files as the BBS wrote them. A day file that
// is no file (a directory, a named pipe) is no reason to close the game:
// each follows its own rule for a file that will not open. So do a link to
// a device that never ends (/dev/zero) and a file far larger than any the
// door reads, at the start and at the settlement: the door reads neither,
// and ends (or plays on) at once. Every run is the built door on a pty with
// the clock frozen at 2026-12-20 10:17:05.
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
// The size of a file far larger than any the door reads: sparse, it takes
// no room on the disk.
constexpr off_t kHugeBytes = off_t{10} * 1024 * 1024 * 1024;

// What stands in a file's place.
enum class Kind {
  kDirectory,
  kPipe,  // a named pipe
  kZero,  // a link to /dev/zero, which never ends
  kHuge,  // a sparse regular file of kHugeBytes bytes
};

// Puts `kind` where `path` was, in the scratch directory `root`.
void PutInPlace(const std::string& path, Kind kind, const std::string& root) {
  ::unlink(path.c_str());
  switch (kind) {
    case Kind::kDirectory: ASSERT_EQ(mkdir(path.c_str(), 0755), 0); break;
    case Kind::kPipe: ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); break;
    case Kind::kZero: LinkToZeroDevice(path, root); break;
    case Kind::kHuge: WriteSparseFile(path, kHugeBytes); break;
  }
}

// It is still there as it was put.
void ExpectStillInPlace(const std::string& path, Kind kind) {
  struct stat st {};
  ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
  switch (kind) {
    case Kind::kDirectory: EXPECT_TRUE(S_ISDIR(st.st_mode)) << path; break;
    case Kind::kPipe: EXPECT_TRUE(S_ISFIFO(st.st_mode)) << path; break;
    case Kind::kZero: {
      EXPECT_TRUE(S_ISLNK(st.st_mode)) << path;
      struct stat dev {};
      EXPECT_TRUE(stat(path.c_str(), &dev) == 0 && S_ISCHR(dev.st_mode))
          << "nothing written through";
      break;
    }
    case Kind::kHuge: EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_size == kHugeBytes) << path; break;
  }
}

// What the sysop is told is wrong with it: the most bytes the door reads
// of a drop file or a day file are the README's.
std::string WhyNot(Kind kind, const std::string& file) {
  switch (kind) {
    case Kind::kDirectory: return " (a directory)";
    case Kind::kPipe:
    case Kind::kZero: return " (not a regular file)";
    case Kind::kHuge: break;
  }
  const char* bound = file == "DORINFO1.DEF"   ? "65536"
                      : file == "EXITINFO.BBS" ? "1048576"
                                               : "16777216";
  return std::string(" (larger than ") + bound + " bytes)";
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
  const char* shows = nullptr;   // and what the door then shows
  Kind kind = Kind::kDirectory;  // what stands in the file's place
  bool missingArt = false;       // the sysop is told a title screen is missing
  EnvList env = {};              // the sysop's switches for the run
};

std::vector<InPlaceCase> Cases() {
  const std::string door = "Door Directory Not Writable";
  const std::string dorinfo = "Cannot Find Dorinfo1.Def";
  const std::string exitinfo = "Cannot Find ExitInfo.Bbs";
  const Kind pipe = Kind::kPipe, zero = Kind::kZero, huge = Kind::kHuge;
  return {
      {"Dorinfo", false, "DORINFO1.DEF", 4, dorinfo, true, true, false},
      {"DorinfoPipe", false, "DORINFO1.DEF", 4, dorinfo, true, true, false, 0, nullptr, pipe},
      {"DorinfoZero", false, "DORINFO1.DEF", 4, dorinfo, true, true, false, 0, nullptr, zero},
      {"DorinfoHuge", false, "DORINFO1.DEF", 4, dorinfo, true, true, false, 0, nullptr, huge},
      {"Exitinfo", false, "EXITINFO.BBS", 5, exitinfo, true, true, false},
      {"ExitinfoPipe", false, "EXITINFO.BBS", 5, exitinfo, true, true, false, 0, nullptr, pipe},
      {"ExitinfoZero", false, "EXITINFO.BBS", 5, exitinfo, true, true, false, 0, nullptr, zero},
      {"ExitinfoHuge", false, "EXITINFO.BBS", 5, exitinfo, true, true, false, 0, nullptr, huge},
      // A link where a file the door writes should be is refused at start
      // (this one names a device).
      // Without a date nothing is reset: the caller's turns stand.
      {"DateFile", true, "Lotrin.DTE", 0, "", false, false, false},
      {"DateFilePipe", true, "Lotrin.DTE", 0, "", false, false, false, 0, nullptr, pipe},
      {"DateFileZero", true, "Lotrin.DTE", 10, door, true, true, true, 0, nullptr, zero, false},
      {"DateFileHuge", true, "Lotrin.DTE", 0, "", false, false, false, 0, nullptr, huge},
      // A barred list that cannot be read bars nobody.
      {"BarredList", true, "Lotrin.USR", 0, "", false, false, false},
      {"BarredListPipe", true, "Lotrin.USR", 0, "", false, false, false, 0, nullptr, pipe},
      {"BarredListZero", true, "Lotrin.USR", 10, door, true, true, true, 0, nullptr, zero, false},
      {"BarredListHuge", true, "Lotrin.USR", 0, "", false, false, false, 0, nullptr, huge},
      // Nor do the day's winnings that cannot be read count any, nor a
      // board that cannot be read keep the game from being settled.
      {"WonTodayZero",
       true,
       "Lotrin.WON",
       0,
       "",
       false,
       false,
       false,
       0,
       nullptr,
       zero,
       false,
       {{"LOTRIN_DAYCAP", "ON"}}},
      {"ScoreBoardZero",
       true,
       "Lotrin.SCO",
       0,
       "",
       false,
       false,
       false,
       0,
       nullptr,
       zero,
       false,
       {{"LOTRIN_SCORES", "SHOW"}}},
      // A turns file that cannot be read ends the run at start, naming it.
      {"TurnsFile", true, "Lotrin.TRN", 11, "11", true, true, false},
      {"TurnsFilePipe", true, "Lotrin.TRN", 11, "11", true, true, false, 0, nullptr, pipe},
      {"TurnsFileZero", true, "Lotrin.TRN", 10, door, true, true, true, 0, nullptr, zero, false},
      {"TurnsFileHuge", true, "Lotrin.TRN", 11, "11", true, true, false, 0, nullptr, huge},
      {"TurnsLock", true, "Lotrin.LCK", 10, door, true, true, true},
      {"PlayerLog", true, "LT_01.LOG", 10, door, true, true, true},
      {"ErrorLog", true, "LT_01.ERR", 10, door, true, false, true},
      {"ColourTitle", true, "Lotrin.ANS", 11, "11", false, true, false, 0, nullptr,
       Kind::kDirectory, true},
      {"HelpPages", true, "Lotrin.Hlp", 0, "", false, false, false, 'h',
       "Lotrin.Hlp file not found!"},
      // The files the sysop made to be shown are not shown: the game goes on.
      {"HelpPagesZero", true, "Lotrin.Hlp", 0, "", false, false, false, 'h', "", zero},
      {"HelpPagesHuge", true, "Lotrin.Hlp", 0, "", false, false, false, 'h', "", huge},
      {"BulletinZero", true, "Lotrin.TXT", 0, "", false, false, false, 0, nullptr, zero},
      {"ColourTitleZero", true, "Lotrin.ANS", 0, "", false, false, false, 'r',
       ":5 File Not Found...", zero},
  };
}

class DirectoryInPlace : public DoorTest, public ::testing::WithParamInterface<InPlaceCase> {};

TEST_P(DirectoryInPlace, NamesTheFileWithItsCode) {
  const InPlaceCase& c = GetParam();
  const std::string path = c.inDoorDir ? DoorFile(c.file) : NodeFile(c.file);
  PutInPlace(path, c.kind, node.root);
  const bool turnsKept = std::string(c.file) != "Lotrin.TRN";
  if (turnsKept) {
    WriteFile(DoorFile("Lotrin.TRN"), kTurns);
  }
  const std::string dorinfoBefore =
      c.inDoorDir ? ReadFile(NodeFile("DORINFO1.DEF")) : std::string();
  const std::string exitinfoBefore = c.inDoorDir ? Exitinfo() : std::string();
  Start({"2", "60", "20"}, c.env);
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
    ExpectStillInPlace(path, c.kind);
    std::filesystem::remove_all(path);
    return;
  }
  EXPECT_EQ(WaitExit(door), c.exitCode) << Dump(door);
  std::string line = kStamp + c.reason;
  if (c.named) line += ": " + path + WhyNot(c.kind, c.file);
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
  ExpectStillInPlace(path, c.kind);
  std::filesystem::remove_all(path);
}

INSTANTIATE_TEST_SUITE_P(InPlace, DirectoryInPlace, ::testing::ValuesIn(Cases()), ByName());

// A drop file or the turns file put in its place while the caller plays is
// found at the settlement, which then reads it no more than at the start:
// the run ends with the file's code and its line, nothing settled.
struct SwapCase {
  const char* name;
  bool inDoorDir;
  const char* file;
  Kind kind;
  int exitCode;
  const char* reason;  // 150: the run-time error of a refused write, the file named on screen
};

class PutInPlaceDuringPlay : public DoorTest, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(PutInPlaceDuringPlay, EndsTheSettlementNamingIt) {
  const SwapCase& c = GetParam();
  const std::string path = c.inDoorDir ? DoorFile(c.file) : NodeFile(c.file);
  WriteFile(DoorFile("Lotrin.TRN"), kTurns);
  const std::string dorinfoBefore = ReadFile(NodeFile("DORINFO1.DEF"));
  const std::string exitinfoBefore = Exitinfo();
  Start();
  ASSERT_TRUE(AtMenu()) << Dump(door);
  ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
  PutInPlace(path, c.kind, node.root);
  ASSERT_TRUE(Send(door, "q"));
  ASSERT_TRUE(WaitText(door, "Are you sure? [Y/n]:")) << Dump(door);
  ASSERT_TRUE(Send(door, "y"));
  EXPECT_EQ(WaitExit(door), c.exitCode) << Dump(door);
  if (c.exitCode == 150) {
    // A link in a drop file's place: the door writes nothing through it.
    const std::string said = std::string(c.reason) + path + WhyNot(c.kind, c.file);
    EXPECT_NE(Rows(door).find(said), std::string::npos) << said << Dump(door);
  } else {
    const std::string line = kStamp + c.reason + ": " + path + WhyNot(c.kind, c.file) + "\r\n\r\n";
    const std::string err = ReadFile(DoorFile("LT_01.ERR"));
    EXPECT_NE(err.find(line), std::string::npos) << line << err;
  }
  CloseDoor(door);
  door = nullptr;
  ExpectStillInPlace(path, c.kind);
  if (std::string(c.file) != "DORINFO1.DEF") {
    EXPECT_EQ(ReadFile(NodeFile("DORINFO1.DEF")), dorinfoBefore);
  }
  if (std::string(c.file) != "EXITINFO.BBS") {
    EXPECT_EQ(Exitinfo(), exitinfoBefore);
  }
  if (std::string(c.file) != "Lotrin.TRN") {
    EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), kTurns) << "nothing of the game is counted";
  }
  std::filesystem::remove_all(path);
}

INSTANTIATE_TEST_SUITE_P(
    InPlace, PutInPlaceDuringPlay,
    ::testing::Values(
        SwapCase{"DorinfoZero", false, "DORINFO1.DEF", Kind::kZero, 4, "Cannot Find Dorinfo1.Def"},
        SwapCase{"DorinfoHuge", false, "DORINFO1.DEF", Kind::kHuge, 4, "Cannot Find Dorinfo1.Def"},
        SwapCase{"ExitinfoZero", false, "EXITINFO.BBS", Kind::kZero, 150, "Cannot write "},
        SwapCase{"ExitinfoHuge", false, "EXITINFO.BBS", Kind::kHuge, 5, "Cannot Find ExitInfo.Bbs"},
        SwapCase{"TurnsFileZero", true, "Lotrin.TRN", Kind::kZero, 12, "Day File Write Error"},
        SwapCase{"TurnsFileHuge", true, "Lotrin.TRN", Kind::kHuge, 12, "Day File Write Error"}),
    ByName());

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
                         [](const auto& test) {
                           return std::string(test.param ? "SysopConsole" : "StandardError");
                         });

}  // namespace
}  // namespace lotrin::e2e
