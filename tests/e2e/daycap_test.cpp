// The day's cap on winnings across runs (LOTRIN_DAYCAP=ON): the minutes a
// caller won today are kept in Lotrin.WON beside the turns file, and the
// bank breaks when the day's total reaches M, whichever node the runs were
// on. The clock is frozen at 2026-12-20 10:17:05, so every run's first turns
// roll 1+3, 1+4, 3+1 and a bet on "under" wins each of them.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "door_fixture.h"

namespace lotrin::e2e {
namespace {

const EnvList kDayCap = {{"LOTRIN_DAYCAP", "ON"}};
// Day numbers of 20 and 19 December 2026, as the file names its day.
const std::string kToday = "Day 2461395\r\n";
const std::string kYesterday = "Day 2461394\r\n";

class DayCap : public DoorTest {
 protected:
  void TearDown() override {
    CloseDoor(door);
    door = nullptr;
    DoorTest::TearDown();
  }
  // Node n's own directory of drop files beside the shared door directory,
  // as the BBS writes them for a new call.
  NodeDir OnNode(int n) {
    NodeDir other = node;
    other.nodeDir = node.root + "/node" + std::to_string(n) + "/";
    if (mkdir(other.nodeDir.c_str(), 0755) != 0 && errno != EEXIST) {
      ADD_FAILURE() << "mkdir " << other.nodeDir << ": " << std::strerror(errno);
    }
    WriteFile(other.nodeDir + "DORINFO1.DEF", DorinfoText(dorinfo));
    WriteFile(other.nodeDir + "EXITINFO.BBS", ExitInfoBytes(exitinfo));
    return other;
  }
  // A run on node n with M = 20: one turn of `stake` coins on "under"
  // (won), then quit; or, with the bank broken by it, its closing.
  void WinOn(int n, const std::string& stake, const EnvList& env) {
    CloseDoor(door);
    door = StartDoor(OnNode(n), {"2", "20", "20", "/N" + std::to_string(n)}, clock, env);
    ASSERT_TRUE(AtMenu()) << Dump(door);
    ASSERT_TRUE(Send(door, "p") && WaitText(door, "Enter number of coins")) << Dump(door);
    ASSERT_TRUE(Send(door, stake + "\r") && WaitText(door, "Betting on")) << Dump(door);
    ASSERT_TRUE(Send(door, "u"));
    for (int i = 0; i < 200 && !HasExited(door); ++i) {
      if (BrokeTheBank()) break;
      if (Cursor(door) == std::make_pair(21, 48)) {
        ASSERT_TRUE(Send(door, "q") && WaitText(door, "Are you sure?") && Send(door, "y"));
        break;
      }
      Pump(door, 50);
    }
    ASSERT_EQ(WaitExit(door), 0) << Dump(door);
  }
  bool BrokeTheBank() { return door->raw.find("You Broke the Bank!") != std::string::npos; }
};

// Three runs in a day on two nodes: 10 and 4 minutes won, then 10 more
// reach the day's 20 and break the bank (each run alone stays below it).
TEST_F(DayCap, HoldsAcrossRunsAndNodes) {
  WinOn(1, "5", kDayCap);
  EXPECT_FALSE(BrokeTheBank());
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.WON")), kToday + "Jane Doe:10\r\n");
  WinOn(2, "2", kDayCap);
  EXPECT_FALSE(BrokeTheBank());
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.WON")), kToday + "Jane Doe:14\r\n");
  WinOn(1, "5", kDayCap);
  EXPECT_TRUE(BrokeTheBank()) << Dump(door);
  EXPECT_NE(Screen(door).find("You won all that the House will allow for one day!"),
            std::string::npos)
      << Dump(door);
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.WON")), kToday + "Jane Doe:24\r\n");
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.USR")), "JANE DOE\r\n");
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), "Jane Doe:3\r\n");
  Dorinfo paid = dorinfo;
  paid.minutes = "70";
  EXPECT_EQ(ReadFile(node.root + "/node1/DORINFO1.DEF"), DorinfoText(paid))
      << "the third run's 10 minutes are paid whole";
}

// Switched off, nothing of it is read or written: the same three runs
// stay below the bank's limit of each run.
TEST_F(DayCap, OffKeepsTheLimitOfEachRun) {
  WriteFile(DoorFile("Lotrin.WON"), kToday + "Jane Doe:20\r\n");
  WinOn(1, "5", {});
  WinOn(2, "2", {});
  WinOn(1, "5", {});
  EXPECT_FALSE(BrokeTheBank()) << Dump(door);
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.WON")), kToday + "Jane Doe:20\r\n");
  EXPECT_FALSE(Exists(DoorFile("Lotrin.USR")));
}

// What the day file holds at start.
struct Held {
  const char* name;
  std::string date;   // the date file
  std::string won;    // Lotrin.WON before the run
  bool barred;        // the guard sends the caller away
  std::string after;  // Lotrin.WON after a run that quits without playing
};

class DayCapAtStart : public DayCap, public ::testing::WithParamInterface<Held> {};

TEST_P(DayCapAtStart, CountsTodayOnly) {
  const Held& h = GetParam();
  WriteFile(DoorFile("Lotrin.DTE"), h.date);
  WriteFile(DoorFile("Lotrin.WON"), h.won);
  door = StartDoor(OnNode(1), {"2", "20", "20"}, clock, kDayCap);
  if (h.barred) {
    ASSERT_TRUE(WaitText(door, "The House guard, Bruno says:")) << Dump(door);
    EXPECT_EQ(WaitExit(door), 0);
  } else {
    ASSERT_TRUE(AtMenu()) << Dump(door);
    EXPECT_EQ(Quit(), 0) << Dump(door);
  }
  if (h.after.empty()) {
    EXPECT_FALSE(Exists(DoorFile("Lotrin.WON")));
  } else {
    EXPECT_EQ(ReadFile(DoorFile("Lotrin.WON")), h.after);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Day, DayCapAtStart,
    ::testing::Values(
        // Today's winnings at M: the caller is sent away, as after a broken bank.
        Held{"ReachedToday", kDay20Dec2026, kToday + "Jane Doe:20\r\n", true,
             kToday + "Jane Doe:20\r\n"},
        // Below M, another caller's line and a name in other letters: played.
        Held{"BelowToday", kDay20Dec2026,
             kToday + "Someone Else:20\r\nJANE DOE:20\r\nJane Doe:19\r\n", false,
             kToday + "Someone Else:20\r\nJANE DOE:20\r\nJane Doe:19\r\n"},
        // A file of another day (left while the switch was off) counts for nothing.
        Held{"OfAnotherDay", kDay20Dec2026, kYesterday + "Jane Doe:20\r\n", false,
             kYesterday + "Jane Doe:20\r\n"},
        // A new day deletes it with the day's other files.
        Held{"NewDay", kDay19Dec2026, kYesterday + "Jane Doe:20\r\n", false, ""}),
    ByName());

}  // namespace
}  // namespace lotrin::e2e
