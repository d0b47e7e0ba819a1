// The day's files beside the door when they are not as a run left them: a
// date file cut short or holding no date, a caller whose name has a colon in
// it, turns-file lines the door did not write, and the work files of runs
// killed while replacing a file. Every run is the built door on a pty with
// the clock frozen at 2026-12-20 10:17:05 (the first turn rolls 1+3).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "door_fixture.h"

namespace lotrin::e2e {
namespace {

using DayFilesTest = DoorTest;

std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    names.insert(e.path().filename().string());
  }
  EXPECT_FALSE(ec) << dir << ": " << ec.message();
  return names;
}

// A date file that holds no day (cut short by a crash, or bytes that are no
// whole day number) is a new day: yesterday's lists go, today's date is
// written, and the debug log says why. Yesterday's date is a new day too,
// without that line.
struct DateCase {
  const char* name;
  std::string bytes;
  bool dateless;
};
class DateFile : public DayFilesTest, public ::testing::WithParamInterface<DateCase> {};

TEST_P(DateFile, WithoutADateIsANewDay) {
  const DateCase& c = GetParam();
  WriteFile(DoorFile("Lotrin.DTE"), c.bytes);
  WriteFile(DoorFile("Lotrin.USR"), "JANE DOE\r\n");
  WriteFile(DoorFile("Lotrin.TRN"), "Jane Doe:19\r\n");
  Start({"2", "60", "20"}, {{"OM_DEBUG", "ON"}});
  ASSERT_TRUE(AtMenu()) << Dump(door);
  EXPECT_EQ(Row(door, 23).substr(0, 8), "  0     ") << Dump(door);
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.DTE")), kDay20Dec2026);
  EXPECT_FALSE(Exists(DoorFile("Lotrin.USR")));
  EXPECT_FALSE(Exists(DoorFile("Lotrin.TRN")));
  EXPECT_EQ(Quit(), 0) << Dump(door);
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), "Jane Doe:0\r\n");
  const std::string debug = ReadFile(DoorFile("DEBUG01.OMD"));
  EXPECT_EQ(debug.find(" % 12-20-26  10:17:05   Lotrin.DTE holds no date: a new day\r\n") !=
                std::string::npos,
            c.dateless)
      << debug;
  EXPECT_FALSE(Exists(DoorFile("LT_01.ERR")));
}

INSTANTIATE_TEST_SUITE_P(
    DayFiles, DateFile,
    ::testing::Values(DateCase{"Empty", "", true},
                      DateCase{"ThreeBytes", std::string("\x96\x00\x00", 3), true},
                      DateCase{"FiveBytes", kDay20Dec2026.substr(0, 5), true},
                      DateCase{"Zero", std::string(6, '\0'), true},
                      DateCase{"NotWhole", std::string("\x96\x00\x00\x4E\x3B\x16", 6), true},
                      DateCase{"Negative", std::string("\x96\x00\x00\x64\xA1\x95", 6), true},
                      DateCase{"Yesterday", kDay19Dec2026, false}),
    ByName());

// A colon in the caller's name: the turns file's line is split at its last
// colon, so the caller's own line is found and the limit holds.
TEST_F(DayFilesTest, ColonInTheNameCountsTheCallersTurns) {
  dorinfo.first = "JA:NE";
  WriteDrop();
  WriteFile(DoorFile("Lotrin.TRN"), "Ja:ne Doe:7\r\nX:1\r\n");
  Start({"2", "60", "8"});
  ASSERT_TRUE(AtMenu()) << Dump(door);
  EXPECT_NE(Row(door, 23).find("Player: Ja:ne Doe"), std::string::npos) << Dump(door);
  EXPECT_EQ(Row(door, 23).substr(0, 8), "  7     ") << Dump(door);
  ASSERT_TRUE(Send(door, "p") && WaitText(door, "Enter number of coins to wager"));
  ASSERT_TRUE(Send(door, "1\r") && WaitText(door, "Betting on"));
  ASSERT_TRUE(Send(door, "u"));
  ASSERT_TRUE(WaitText(door, " You have reached the maximum number")) << Dump(door);
  ASSERT_TRUE(WaitText(door, "---PAUSED---") && Send(door, " "));
  ASSERT_TRUE(AtMenu()) << Dump(door);
  EXPECT_EQ(Quit(), 0) << Dump(door);
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), "X:1\r\nJa:ne Doe:8\r\n");
}

// Lines of the turns file the door did not write stay byte for byte: line
// ends of any kind, lines longer than a line the reader takes, lines
// without a colon. A last line without its end gets one before the
// caller's line follows it.
TEST_F(DayFilesTest, OtherTurnsLinesAreKeptAsTheyWere) {
  const std::string longLine = std::string(300, 'L') + ":5";
  const std::string others = "Someone:3\n" + longLine + "\r\n" + "no colon here\r" + "Jim Bob:4";
  WriteFile(DoorFile("Lotrin.TRN"), "Jane Doe:2\r\n" + others);
  Start();
  ASSERT_TRUE(AtMenu()) << Dump(door);
  EXPECT_EQ(Row(door, 23).substr(0, 8), "  2     ") << Dump(door);
  ASSERT_TRUE(Turn("1", 'u')) << Dump(door);
  EXPECT_EQ(Quit(), 0) << Dump(door);
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), others + "\r\nJane Doe:3\r\n");
}

// The work files of replacements whose run was killed are removed at the
// next start, beside the door and beside the drop files; those of a door
// still running, and files that are no such work file, stay.
TEST_F(DayFilesTest, LeftoversOfKilledRunsAreRemoved) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const std::string dead = std::to_string(child);
  const std::string alive = std::to_string(getpid());  // running, but not the door

  // Another node's door, running: its work files are its own business.
  NodeDir other = node;
  other.nodeDir = node.root + "/node02/";
  ASSERT_EQ(mkdir(other.nodeDir.c_str(), 0755), 0);
  WriteFile(other.nodeDir + "DORINFO1.DEF", DorinfoText(dorinfo));
  WriteFile(other.nodeDir + "EXITINFO.BBS", ExitInfoBytes(exitinfo));
  Door* running = StartDoor(other, {"2", "60", "20", "/N2"}, clock);
  ASSERT_NE(running, nullptr);
  ASSERT_TRUE(WaitText(running, "Player: ")) << Dump(running);
  const std::string busy = std::to_string(running->pid);

  const std::vector<std::string> gone = {
      ".Lotrin.TRN." + dead + ".0.tmp",
      ".LT_01.LOG." + dead + ".3.tmp",
      ".Lotrin.DTE." + alive + ".12.tmp",
  };
  const std::vector<std::string> kept = {
      ".Lotrin.TRN." + busy + ".0.tmp",  ".Lotrin.TRN.tmp",
      "Lotrin.TRN." + dead + ".0.tmp",   ".Lotrin.TRN.x" + dead + ".0.tmp",
      ".Lotrin.TRN." + dead + ".0.tmpx",
  };
  for (const auto& n : gone) WriteFile(DoorFile(n), "half a file");
  for (const auto& n : kept) WriteFile(DoorFile(n), "mine");
  const std::string nodeLeftover = ".DORINFO1.DEF." + dead + ".1.tmp";
  WriteFile(NodeFile(nodeLeftover), "half a drop file");

  Start();
  ASSERT_TRUE(AtMenu()) << Dump(door);
  const std::set<std::string> inDoor = Entries(node.doorDir);
  for (const auto& n : gone) EXPECT_EQ(inDoor.count(n), 0u) << n;
  for (const auto& n : kept) EXPECT_EQ(inDoor.count(n), 1u) << n;
  EXPECT_FALSE(Exists(NodeFile(nodeLeftover)));
  EXPECT_EQ(Quit(), 0) << Dump(door);
  CloseDoor(running);
}

}  // namespace
}  // namespace lotrin::e2e
