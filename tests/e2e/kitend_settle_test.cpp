// A run the kit ends, settled as a quit is (LOTRIN_SETTLE=HANGUP): the
// caller hangs up, the time runs out or the caller sits idle, and the
// minutes won or lost still go back to the BBS, the turns to the turns file
// and the game to the player log; the run then ends with the kit's code.
// The clock is frozen at 2026-12-20 10:17:05 unless a case moves it, so the
// first turns roll 1+3, 1+4, 3+1 and a bet on "under" wins each of them.
#include <signal.h>

#include <string>
#include <vector>

#include "door_fixture.h"

namespace lotrin::e2e {
namespace {

using KitEndSettles = RemoteDoorTest;
using KitEndSettlesLocally = DoorTest;

const EnvList kSettle = {{"LOTRIN_SETTLE", "HANGUP"}};

std::string LogEntry(int turns, const std::string& outcome, const std::string& at = "10:17") {
  return "12-20-2026 " + at + " Jane Doe:\r\n--" + std::to_string(turns) + " turns," + outcome +
         "\r\n";
}

// Where the caller is when the line drops.
struct Moment {
  const char* name;
  // Keys after one turn of 5 coins on "under" (won, 10 minutes), each
  // followed by the text the door shows for it.
  std::vector<std::pair<std::string, std::string>> steps;
  int turns;        // turns the run counts
  int tmLimit;      // EXITINFO time limit and DORINFO line 12 afterwards (60 at start)
  const char* won;  // the player log's outcome
};

class HangupSettles : public RemoteDoorTest, public ::testing::WithParamInterface<Moment> {};

// The caller hangs up (the pty closed): the door is gone within the 2 s a
// BBS waits (plus the exit path's own second and room for a busy machine),
// with the run settled as a quit would have settled it then.
TEST_P(HangupSettles, WhereverTheCallerIs) {
  const Moment& m = GetParam();
  ASSERT_NE(StartLine(RemoteOptions{}, {"2", "60", "20"}, kSettle), nullptr);
  ASSERT_TRUE(AtMenu()) << Dump(door);
  ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
  for (const auto& [keys, text] : m.steps) {
    ASSERT_TRUE(Send(door, keys) && WaitText(door, text)) << Dump(door);
  }
  const EndAfterHangUp end = HangUpAndWaitExit(door);
  EXPECT_EQ(end.status, 1);
  EXPECT_LT(end.ms, 4000)
      << "the exit path waits 1 s of it; a settlement that waited would be later";
  ExpectBbsTime(m.tmLimit, 15 - (m.tmLimit - 60), std::to_string(m.tmLimit));
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), "Jane Doe:" + std::to_string(m.turns) + "\r\n");
  EXPECT_EQ(ReadFile(DoorFile("LT_01.LOG")), LogEntry(m.turns, m.won));
  std::vector<std::string> err = Lines(ReadFile(DoorFile("LT_01.ERR")));
  ASSERT_GE(err.size(), 3u);
  EXPECT_EQ(err[2], " ! 12-20-26  10:17:05   Carrier Lost");
}

INSTANTIATE_TEST_SUITE_P(
    Line, HangupSettles,
    ::testing::Values(
        // Back at the menu after the turns: all of them count.
        Moment{"AtTheMenu", {}, 1, 70, " Won 10 minutes"},
        Moment{"AtTheMenuAfterTwoTurns",
               {{"p", "Enter number of coins"},
                {"2\r", "Betting on"},
                {"u", "Paying 4 Coins"},
                {"", "Player: "}},
               2,
               74,
               " Won 14 minutes"},
        // A stake typed, not entered: the turn begun does not count.
        Moment{"InTheStakePrompt",
               {{"p", "Enter number of coins"}, {"4", "4"}},
               1,
               70,
               " Won 10 minutes"},
        // The stake taken, the bet not made: the stake comes back.
        Moment{"InTheBetPrompt",
               {{"p", "Enter number of coins"}, {"4\r", "Betting on"}},
               1,
               70,
               " Won 10 minutes"},
        // The pause of a stake refused.
        Moment{"InTheRefusedStakePause",
               {{"p", "Enter number of coins"}, {"99\r", "You cannot wager that many coins!"}},
               1,
               70,
               " Won 10 minutes"},
        // A pause that waits for a key.
        Moment{"InsideThePauseOfTheHelp", {{"h", "---PAUSED---"}}, 1, 70, " Won 10 minutes"}),
    ByName());

// SIGHUP and SIGTERM are the caller gone, as a BBS sends them.
class SignalSettles : public RemoteDoorTest, public ::testing::WithParamInterface<int> {};

TEST_P(SignalSettles, AfterATurn) {
  ASSERT_NE(StartLine(RemoteOptions{}, {"2", "60", "20"}, kSettle), nullptr);
  ASSERT_TRUE(AtMenu()) << Dump(door);
  ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
  Signal(door, GetParam());
  EXPECT_EQ(WaitExit(door), 1);
  ExpectBbsTime(70, 5, "70");
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), "Jane Doe:1\r\n");
  EXPECT_EQ(ReadFile(DoorFile("LT_01.LOG")), LogEntry(1, " Won 10 minutes"));
}

INSTANTIATE_TEST_SUITE_P(Bbs, SignalSettles, ::testing::Values(SIGHUP, SIGTERM),
                         [](const auto& test) {
                           return std::string(test.param == SIGHUP ? "Sighup" : "Sigterm");
                         });

// A SIGKILL can settle nothing: the drop files stay as the BBS wrote them.
TEST_F(KitEndSettles, ButAKillSettlesNothing) {
  ASSERT_NE(StartLine(RemoteOptions{}, {"2", "60", "20"}, kSettle), nullptr);
  ASSERT_TRUE(AtMenu()) << Dump(door);
  ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
  Signal(door, SIGKILL);
  EXPECT_EQ(WaitExit(door), 128 + SIGKILL);
  ExpectBbsTime(60, 15, "60");
  EXPECT_FALSE(Exists(DoorFile("Lotrin.TRN")));
  EXPECT_FALSE(Exists(DoorFile("LT_01.LOG")));
}

// In local mode the sysop is the caller: the console's terminal closed is
// the caller gone, and the run is settled though its screen is gone too.
TEST_F(KitEndSettlesLocally, ConsoleClosed) {
  Start({"2", "60", "20"}, kSettle);
  ASSERT_TRUE(AtMenu()) << Dump(door);
  ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
  HangUpCaller(door);
  EXPECT_EQ(WaitExit(door), 1);
  ExpectBbsTime(70, 5, "70");
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), "Jane Doe:1\r\n");
  EXPECT_EQ(ReadFile(DoorFile("LT_01.LOG")), LogEntry(1, " Won 10 minutes"));
}

// The caller's minutes run out: the clock is moved a minute at a time (a
// key the menu ignores wakes the door to see it), and the last one ends
// the run with exit code 2, the turn played settled.
TEST_F(KitEndSettlesLocally, TimeUp) {
  if (FakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is needed";
  dorinfo.minutes = "4";
  exitinfo.tmLimit = 4;
  WriteDrop();
  clock.timestampFile = node.root + "/clock.txt";
  Start({"2", "60", "20"}, kSettle);
  ASSERT_TRUE(AtMenu()) << Dump(door);  // 4 minutes: 2 coins, 3 minutes left once counted
  ASSERT_TRUE(Turn("1", 'u')) << Dump(door);
  for (const char* at : {"2026-12-20 10:18:05", "2026-12-20 10:19:05", "2026-12-20 10:20:05"}) {
    if (HasExited(door)) break;
    WriteFile(clock.timestampFile, std::string(at) + "\n");
    ASSERT_TRUE(Send(door, "x"));
    Pump(door, 300);
  }
  EXPECT_EQ(WaitExit(door), 2) << Dump(door);
  std::vector<std::string> err = Lines(ReadFile(DoorFile("LT_01.ERR")));
  ASSERT_GE(err.size(), 3u);
  EXPECT_EQ(err[2].substr(21), "   Time Limit Exceeded");
  ExpectBbsTime(6, 13, "6");  // won 2 minutes on the 4 of the call
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), "Jane Doe:1\r\n");
  EXPECT_EQ(ReadFile(DoorFile("LT_01.LOG")), LogEntry(1, " Won 2 minutes", "10:20"));
}

// The caller sits idle at the menu after a turn: five minutes of the
// door's clock (sped up) drop the caller with exit code 3, the turn
// settled. The dice follow the running clock, so the turn's result is
// read off the screen.
TEST_F(KitEndSettles, Inactivity) {
  if (FakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is needed";
  clock.frozen = false;
  clock.speed = 20;
  RemoteOptions opt;
  opt.line = LineSetup::kSocketPair;
  ASSERT_NE(StartLine(opt, {"2", "60", "20"}, kSettle), nullptr);
  ASSERT_TRUE(AtMenu(20000)) << Dump(door);
  ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
  const bool won = Row(door, 2).find("Paying 10 Coins") != std::string::npos;
  EXPECT_EQ(WaitExit(door, 60000), 3) << Dump(door);
  std::vector<std::string> err = Lines(ReadFile(DoorFile("LT_01.ERR")));
  ASSERT_GE(err.size(), 3u);
  EXPECT_EQ(err[2].substr(21), "   User Inactivity Timeout");
  if (won) {
    ExpectBbsTime(70, 5, "70");
  } else {
    ExpectBbsTime(50, 25, "50");
  }
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), "Jane Doe:1\r\n");
  const std::vector<std::string> log = Lines(ReadFile(DoorFile("LT_01.LOG")));
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1], won ? "--1 turns, Won 10 minutes" : "--1 turns, Lost 10 minutes");
}

}  // namespace
}  // namespace lotrin::e2e
