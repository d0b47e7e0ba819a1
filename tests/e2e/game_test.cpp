// Whole games: the built door in a scratch node, its screen read back
// through a terminal emulator, the clock frozen at 2026-12-20 10:17:05, the
// files checked afterwards. With that clock the dice generator is seeded
// 05000A11h, and the first five turns roll 1+3, 1+4, 3+1, 1+2, 2+1.
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>

#include "door_fixture.h"

namespace lotrin::e2e {
namespace {

using GameTest = DoorTest;

// The kit's first clock reading counts a minute: 60 minutes become 59 in
// memory; the files keep the BBS's 60 unless the game settles a change.
TEST_F(GameTest, WonGameAddsTheWinnings) {
  Start({"2", "60", "20"});
  ASSERT_TRUE(AtMenu()) << Dump(door);
  EXPECT_NE(Row(door, 7).find("60"), std::string::npos) << "minutes field";
  EXPECT_NE(Row(door, 11).find("30"), std::string::npos) << "coins field";
  EXPECT_NE(Row(door, 15).find(" 2 mins"), std::string::npos);
  EXPECT_NE(Row(door, 19).find("20"), std::string::npos) << "turn limit";
  ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
  EXPECT_NE(Row(door, 2).find("                       Paying 10 Coins"), std::string::npos)
      << Dump(door);
  EXPECT_NE(Row(door, 11).find("35 "), std::string::npos) << Dump(door);
  EXPECT_NE(Row(door, 7).find("70 "), std::string::npos)
      << "minutes are the coins' worth after a win";
  EXPECT_NE(Row(door, 3).find("5"), std::string::npos) << "wager field";
  EXPECT_EQ(Quit(), 0) << Dump(door);
  EXPECT_NE(Screen(door).find("Congratulations, you came out ahead!"), std::string::npos)
      << Dump(door);
  EXPECT_NE(Screen(door).find("Your winnings are: 10 minutes"), std::string::npos);
  EXPECT_NE(Screen(door).find("You played the game for 0 minutes"), std::string::npos);
  EXPECT_NE(Screen(door).find("Returning to LOTRIN TEST BBS"), std::string::npos);

  ExpectBbsTime(70, 5, "70");
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), "Jane Doe:1\r\n");
  EXPECT_EQ(ReadFile(DoorFile("LT_01.LOG")),
            "12-20-2026 10:17 Jane Doe:\r\n--1 turns, Won 10 minutes\r\n");
  EXPECT_FALSE(Exists(DoorFile("LT_01.ERR")));
}

TEST_F(GameTest, LostGameTakesTheLosses) {
  Start({"3", "60", "20"});
  ASSERT_TRUE(AtMenu()) << Dump(door);
  EXPECT_NE(Row(door, 11).find("20"), std::string::npos) << Dump(door);
  ASSERT_TRUE(Turn("5", 'O'));
  EXPECT_NE(Row(door, 2).find("                           You Lose!"), std::string::npos);
  EXPECT_NE(Row(door, 11).find("15 "), std::string::npos);
  EXPECT_NE(Row(door, 7).find("45 "), std::string::npos);
  EXPECT_EQ(Quit(), 0);
  EXPECT_NE(Screen(door).find("We're sorry you didn't do too well."), std::string::npos);
  EXPECT_NE(Screen(door).find("You lost: 15 minutes"), std::string::npos);
  ExpectBbsTime(45, 30, "45");
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), "Jane Doe:1\r\n");
  EXPECT_EQ(ReadFile(DoorFile("LT_01.LOG")),
            "12-20-2026 10:17 Jane Doe:\r\n--1 turns, Lost 15 minutes\r\n");
}

// Quitting at once breaks even: the minute the kit counted is the one
// forgiven, so nothing is taken, and the drop files say so.
TEST_F(GameTest, QuittingAtOnceBreaksEven) {
  Start();
  ASSERT_TRUE(AtMenu());
  EXPECT_EQ(Quit(), 0);
  EXPECT_NE(Screen(door).find("Congratulations.  It seems you broke even.  The only thing"),
            std::string::npos)
      << Dump(door);
  ExpectBbsTime(60, 15, "60");
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), "Jane Doe:0\r\n");
  EXPECT_EQ(ReadFile(DoorFile("LT_01.LOG")),
            "12-20-2026 10:17 Jane Doe:\r\n--0 turns, Broke even \r\n");
}

// The quit question: N goes back to the menu, other keys are ignored.
TEST_F(GameTest, QuitQuestionAnswers) {
  Start();
  ASSERT_TRUE(AtMenu());
  ASSERT_TRUE(Send(door, "q"));
  ASSERT_TRUE(WaitText(door, "Are you sure? [Y/n]:"));
  ASSERT_TRUE(Send(door, "x"));
  Pump(door, 200);
  EXPECT_EQ(Row(door, 2).find("Are you sure? [Y/n]: x"), std::string::npos);
  ASSERT_TRUE(Send(door, "n"));
  ASSERT_TRUE(AtMenu());
  EXPECT_EQ(Row(door, 2).find("Are you sure"), std::string::npos) << "prompt line cleared";
  ASSERT_TRUE(Send(door, "q"));
  ASSERT_TRUE(WaitText(door, "Are you sure? [Y/n]:"));
  ASSERT_TRUE(Send(door, "\r"));  // Enter counts as Y
  EXPECT_EQ(WaitExit(door), 0);
}

// Winning past the day's limit breaks the bank and bars the caller: the
// next run the same day meets the guard and never sees the game screen.
TEST_F(GameTest, BrokeTheBankAndTheHouseGuard) {
  Start({"2", "5", "20"});  // bank limit 60 + 5
  ASSERT_TRUE(AtMenu());
  ASSERT_TRUE(Send(door, "p") && WaitText(door, "Enter number of coins"));
  ASSERT_TRUE(Send(door, "3\r") && WaitText(door, "Betting on"));
  ASSERT_TRUE(Send(door, "u"));
  ASSERT_TRUE(WaitText(door, "             You Broke the Bank!")) << Dump(door);
  EXPECT_EQ(WaitExit(door), 0);
  EXPECT_NE(Screen(door).find("You won all that the House will allow for one day!  You aren't"),
            std::string::npos)
      << Dump(door);
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.USR")), "JANE DOE\r\n");
  EXPECT_EQ(ReadFile(DoorFile("LT_01.LOG")),
            "12-20-2026 10:17 Jane Doe:\r\n--1 turns, Won 6 mins, broke the bank\r\n");
  ExpectBbsTime(66, 9, "66");
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), "Jane Doe:1\r\n");
  CloseDoor(door);

  WriteDrop();
  dorinfo.first = "jane";  // the guard compares without regard to case
  WriteFile(NodeFile("DORINFO1.DEF"), DorinfoText(dorinfo));
  Start({"2", "5", "20"});
  EXPECT_EQ(WaitExit(door), 0);
  std::string s = Screen(door);
  EXPECT_NE(s.find("The House guard, Bruno says:"), std::string::npos) << Dump(door);
  EXPECT_NE(s.find("The boss says you've already had your fun in here today, Jane Doe"),
            std::string::npos);
  EXPECT_NE(s.find("You may return again tomorrow if you wish.  Now run along and"),
            std::string::npos);
  EXPECT_NE(s.find("Returning to LOTRIN TEST BBS"), std::string::npos);
  EXPECT_EQ(s.find("Player:"), std::string::npos) << "no game screen";
  ExpectBbsTime(60, 15, "60");
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), "Jane Doe:1\r\n");
  EXPECT_EQ(Lines(ReadFile(DoorFile("LT_01.LOG"))).size(), 2u) << "a refused run logs no game";
}

// Turns count across runs of the day; at the limit the notice comes at once
// after the last turn, and every further P shows it again without a turn.
TEST_F(GameTest, TurnLimitReached) {
  WriteFile(DoorFile("Lotrin.TRN"), "Someone Else:7\r\nJane Doe:1\r\n");
  Start({"2", "60", "2"});
  ASSERT_TRUE(AtMenu());
  EXPECT_NE(Row(door, 23).find("  1 "), std::string::npos) << Dump(door);
  ASSERT_TRUE(Send(door, "p") && WaitText(door, "Enter number of coins"));
  ASSERT_TRUE(Send(door, "1\r") && WaitText(door, "Betting on"));
  ASSERT_TRUE(Send(door, "o"));
  ASSERT_TRUE(WaitText(door, " You have reached the maximum number")) << Dump(door);
  EXPECT_NE(Row(door, 9).find(" of turns allowed for today.  The "), std::string::npos);
  ASSERT_TRUE(WaitText(door, "---PAUSED---"));
  ASSERT_TRUE(Send(door, " "));
  ASSERT_TRUE(AtMenu());
  ASSERT_TRUE(Send(door, "p"));
  ASSERT_TRUE(WaitText(door, "---PAUSED---")) << Dump(door);
  ASSERT_TRUE(Send(door, " "));
  ASSERT_TRUE(AtMenu());
  EXPECT_EQ(Quit(), 0);
  EXPECT_NE(Screen(door).find("You have reached the maximum number of turns allowed: (2)"),
            std::string::npos)
      << Dump(door);
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), "Someone Else:7\r\nJane Doe:2\r\n");
  ExpectBbsTime(58, 17, "58");  // one coin of 2 minutes lost
}

// With 4 minutes and 2-minute coins the caller has 2 coins: only a stake of
// 1 is allowed, and after losing it the last coin may not be staked.
TEST_F(GameTest, TheLastCoin) {
  dorinfo.minutes = "4";
  exitinfo.tmLimit = 4;
  WriteDrop();
  Start();
  ASSERT_TRUE(AtMenu());
  ASSERT_TRUE(Send(door, "p") && WaitText(door, "Enter number of coins to wager (1..10):"));
  ASSERT_TRUE(Send(door, "2\r"));
  ASSERT_TRUE(WaitText(door, "You cannot wager that many coins!")) << Dump(door);
  ASSERT_TRUE(WaitText(door, "Enter number of coins to wager (1..10):"));
  ASSERT_TRUE(Send(door, "1\r") && WaitText(door, "Betting on"));
  ASSERT_TRUE(Send(door, "xo"));
  ASSERT_TRUE(WaitText(door, "You Lose!"));
  ASSERT_TRUE(AtMenu());
  ASSERT_TRUE(Send(door, "p"));
  ASSERT_TRUE(WaitText(door, " last coin.  Show some dignity!  You")) << Dump(door);
  ASSERT_TRUE(WaitText(door, "---PAUSED---"));
  ASSERT_TRUE(Send(door, "k"));
  ASSERT_TRUE(AtMenu());
  EXPECT_NE(Row(door, 23).find("  1 "), std::string::npos) << "no turn counted";
  EXPECT_EQ(Quit(), 0);
  ExpectBbsTime(2, 17, "2");
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), "Jane Doe:1\r\n");
  EXPECT_EQ(ReadFile(DoorFile("LT_01.LOG")),
            "12-20-2026 10:17 Jane Doe:\r\n--1 turns, Lost 2 minutes\r\n");
}

// The previous stake is offered again; an empty answer takes it.
TEST_F(GameTest, LastWagerIsTheDefault) {
  Start();
  ASSERT_TRUE(AtMenu());
  ASSERT_TRUE(Turn("007", 'u'));
  ASSERT_TRUE(Send(door, "\r"));  // Enter plays like P
  ASSERT_TRUE(WaitText(door, "Enter number of coins to wager (1..10) [7]:")) << Dump(door);
  ASSERT_TRUE(Send(door, "\r") && WaitText(door, "Betting on"));
  ASSERT_TRUE(Send(door, "u"));
  ASSERT_TRUE(WaitText(door, "Paying 14 Coins"));
  ASSERT_TRUE(AtMenu());
  EXPECT_EQ(Quit(), 0);
  ExpectBbsTime(88, -13, "88");  // 30 + 7 + 7 coins of 2 minutes
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), "Jane Doe:2\r\n");
}

// An event before the caller could finish winning: the warning, and the
// winnings past the event go to the time bank.
TEST_F(GameTest, EventWarningWithTheTimeBank) {
  exitinfo.eventStatus = 1;
  exitinfo.eventForced = 1;
  exitinfo.eventTime = "11:27";  // 70 minutes away, 65 with the reserve
  WriteDrop();
  Start({"2", "60", "20", "/B"});
  ASSERT_TRUE(WaitText(door, " WARNING! A system event is scheduled")) << Dump(door);
  // The pause waits for a key with the whole warning on the screen. A frame
  // draws its rows top down, so the prompt line (row 2) may show before the
  // warning's last rows do.
  ASSERT_TRUE(WaitText(door, "---PAUSED---"));
  ASSERT_TRUE(WaitText(door, "You have been warned!")) << Dump(door);
  EXPECT_NE(Row(door, 7).find(" in 65 minutes. Any time that you win"), std::string::npos);
  EXPECT_NE(Row(door, 9).find(" time will be automatically banked"), std::string::npos);
  EXPECT_NE(Row(door, 13).find("         You have been warned!"), std::string::npos);
  ASSERT_TRUE(Send(door, " "));
  ASSERT_TRUE(AtMenu());
  ASSERT_TRUE(Turn("5", 'u'));
  EXPECT_EQ(Quit(), 0);
  std::string s = Screen(door);
  EXPECT_NE(s.find("ATTENTION!  A system event is scheduled in 65 minutes."), std::string::npos)
      << Dump(door);
  EXPECT_NE(s.find("Your total time is 70 minutes."), std::string::npos);
  EXPECT_NE(s.find("Time automatically deposited in your time bank account: 5 minutes"),
            std::string::npos);
  EXPECT_EQ(ReadFile(NodeFile("THEBANK.EXT")), "Jane Doe:5\r\n");
  ExpectBbsTime(65, 10, "65");  // 10 won, 5 of them banked
}

TEST_F(GameTest, EventWarningWithoutTheTimeBank) {
  exitinfo.eventStatus = 1;
  exitinfo.eventForced = 1;
  exitinfo.eventTime = "10:57";  // 35 minutes with the reserve
  WriteDrop();
  Start();
  ASSERT_TRUE(WaitText(door, " time will be lost when you re-enter")) << Dump(door);
  ASSERT_TRUE(WaitText(door, "---PAUSED---"));
  ASSERT_TRUE(Send(door, " "));
  ASSERT_TRUE(AtMenu());
  ASSERT_TRUE(Turn("5", 'u'));
  EXPECT_EQ(Quit(), 0);
  EXPECT_NE(
      Screen(door).find("are likely to lose some of your winnings when the BBS is restarted."),
      std::string::npos)
      << Dump(door);
  EXPECT_FALSE(Exists(NodeFile("THEBANK.EXT")));
  ExpectBbsTime(70, 5, "70");
}

// More goes to the bank than was won (the caller started with more time than
// is left before the event): the caller's time ends at the event exactly, and
// time plus bank is the start plus the winnings, no minute made up.
TEST_F(GameTest, BankedMoreThanWonEndsAtTheEvent) {
  exitinfo.eventStatus = 1;
  exitinfo.eventForced = 1;
  exitinfo.eventTime = "10:57";  // 35 minutes with the reserve
  WriteDrop();
  Start({"2", "60", "20", "/B"});
  ASSERT_TRUE(WaitText(door, "---PAUSED---"));
  ASSERT_TRUE(Send(door, " "));
  ASSERT_TRUE(AtMenu());
  ASSERT_TRUE(Turn("5", 'u'));
  EXPECT_EQ(Quit(), 0);
  EXPECT_NE(Screen(door).find("Your adjusted time limit:                               35 minutes"),
            std::string::npos)
      << Dump(door);
  EXPECT_EQ(ReadFile(NodeFile("THEBANK.EXT")), "Jane Doe:35\r\n");
  // In memory the caller had 59 minutes (one counted by the kit): 24 are
  // taken to end at 35; the BBS's record held 60, so it now holds 36.
  ExpectBbsTime(36, 39, "36");
  EXPECT_EQ(ReadFile(DoorFile("LT_01.LOG")),
            "12-20-2026 10:17 Jane Doe:\r\n--1 turns, Won 10 minutes\r\n");
}

// The time runs out while the caller plays: exit code 2 and its log line,
// and no settlement.
TEST_F(GameTest, TimeLimitRunsOut) {
  dorinfo.minutes = "3";
  WriteDrop();
  clock.frozen = false;
  clock.speed = 30;
  Start();
  EXPECT_EQ(WaitExit(door, 30000), 2) << Dump(door);
  std::vector<std::string> err = Lines(ReadFile(DoorFile("LT_01.ERR")));
  ASSERT_EQ(err.size(), 4u) << ReadFile(DoorFile("LT_01.ERR"));
  EXPECT_EQ(err[0], "Error Log Generated by Lotrin v3.0 On Node 01");
  EXPECT_EQ(err[1], " ");
  EXPECT_EQ(err[2].substr(0, 13), " ! 12-20-26  ");
  EXPECT_EQ(err[2].substr(21), "   Time Limit Exceeded");
  EXPECT_EQ(err[3], "");
  ExpectBbsTime(60, 15, "3");
  EXPECT_FALSE(Exists(DoorFile("Lotrin.TRN")));
  EXPECT_FALSE(Exists(DoorFile("LT_01.LOG")));
}

// The first run on a new date clears the per-day files.
TEST_F(GameTest, DailyResetOnANewDate) {
  WriteFile(DoorFile("Lotrin.DTE"), kDay19Dec2026);
  WriteFile(DoorFile("Lotrin.USR"), "JANE DOE\r\n");
  WriteFile(DoorFile("Lotrin.TRN"), "Jane Doe:19\r\n");
  Start({"2", "60", "20"});
  ASSERT_TRUE(AtMenu()) << Dump(door);
  EXPECT_NE(Row(door, 23).find("  0 "), std::string::npos) << Dump(door);
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.DTE")), kDay20Dec2026);
  EXPECT_FALSE(Exists(DoorFile("Lotrin.USR")));
  EXPECT_EQ(Quit(), 0);
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), "Jane Doe:0\r\n");
}

// Without a date file nothing is reset: yesterday's lists stay.
TEST_F(GameTest, NoDateFileNoReset) {
  ASSERT_EQ(::unlink(DoorFile("Lotrin.DTE").c_str()), 0);
  WriteFile(DoorFile("Lotrin.TRN"), "Jane Doe:19\r\n");
  Start({"2", "60", "20"});
  ASSERT_TRUE(AtMenu());
  EXPECT_NE(Row(door, 23).find("  19 "), std::string::npos) << Dump(door);
  EXPECT_EQ(Quit(), 0);
  EXPECT_FALSE(Exists(DoorFile("Lotrin.DTE")));
}

// Ctrl-C at the sysop's keyboard ends the door as Ctrl-Break did; the
// terminal's modes come back.
TEST_F(GameTest, CtrlCEndsAsCtrlBreakAndRestoresTheTerminal) {
  termios before{};
  Start();
  ASSERT_TRUE(AtMenu());
  ASSERT_TRUE(Send(door, "\x03"));
  EXPECT_EQ(WaitExit(door), 255);
  termios after{};
  ASSERT_EQ(tcgetattr(door->master, &after), 0);
  EXPECT_TRUE(after.c_lflag & ICANON);
  EXPECT_TRUE(after.c_lflag & ECHO);
  (void)before;
  std::vector<std::string> err = Lines(ReadFile(DoorFile("LT_01.ERR")));
  ASSERT_GE(err.size(), 3u);
  EXPECT_EQ(err[2], " ! 12-20-26  10:17:05   Sysop Hit Ctrl-Break!");
  ExpectBbsTime(60, 15, "60");
  EXPECT_FALSE(Exists(DoorFile("Lotrin.TRN")));
}

// A run-time error (here an EXITINFO.BBS shorter than its record) ends the
// door through the exit path with the terminal's modes restored too.
TEST_F(GameTest, RunTimeErrorRestoresTheTerminal) {
  WriteFile(NodeFile("EXITINFO.BBS"), std::string(100, '\0'));
  Start();
  EXPECT_EQ(WaitExit(door), 100);
  termios after{};
  ASSERT_EQ(tcgetattr(door->master, &after), 0);
  EXPECT_TRUE(after.c_lflag & ICANON);
  EXPECT_TRUE(after.c_lflag & ECHO);
  EXPECT_NE(Screen(door).find("I/O ERROR : Disk read error, read past eof on Typed File"),
            std::string::npos)
      << Dump(door);
}

// SIGHUP is the caller gone: exit code 1, nothing settled.
TEST_F(GameTest, HangupSignalIsCarrierLoss) {
  Start();
  ASSERT_TRUE(AtMenu());
  ASSERT_TRUE(Turn("5", 'u'));
  Signal(door, SIGHUP);
  EXPECT_EQ(WaitExit(door), 1);
  std::vector<std::string> err = Lines(ReadFile(DoorFile("LT_01.ERR")));
  ASSERT_GE(err.size(), 3u);
  EXPECT_EQ(err[2], " ! 12-20-26  10:17:05   Carrier Lost");
  ExpectBbsTime(60, 15, "60");
  EXPECT_FALSE(Exists(DoorFile("Lotrin.TRN")));
}

TEST_F(GameTest, HelpAndLogFromTheMenu) {
  WriteFile(DoorFile("LT_01.LOG"), "12-19-2026 9:05 Jim Bob:\r\n--3 turns, Lost 6 minutes\r\n");
  Start();
  ASSERT_TRUE(AtMenu());
  ASSERT_TRUE(Send(door, "l"));
  ASSERT_TRUE(WaitText(door, " Lotrin Player Log -- Last 15 Players")) << Dump(door);
  EXPECT_NE(Row(door, 7).find(" 12-19-2026 9:05 Jim Bob:"), std::string::npos) << Dump(door);
  EXPECT_NE(Row(door, 8).find(" --3 turns, Lost 6 minutes"), std::string::npos);
  ASSERT_TRUE(Send(door, " "));
  ASSERT_TRUE(AtMenu());
  ASSERT_TRUE(Send(door, "h"));
  ASSERT_TRUE(WaitText(door, "---PAUSED---")) << Dump(door);
  ASSERT_TRUE(Send(door, "q"));
  ASSERT_TRUE(AtMenu());
  EXPECT_NE(Row(door, 5).find("╥  ╥╓╖"), std::string::npos) << "banner back after help";
  ASSERT_TRUE(Send(door, "r"));
  ASSERT_TRUE(AtMenu());
  EXPECT_EQ(Quit(), 0);
}

// A bulletin beside the door is shown before the game, with its pauses.
TEST_F(GameTest, BulletinBeforeTheGame) {
  std::string text;
  for (int i = 1; i <= 25; ++i) text += "Bulletin line " + std::to_string(i) + "\r\n";
  WriteFile(DoorFile("Lotrin.TXT"), text);
  Start();
  ASSERT_TRUE(WaitText(door, "---- Paused----")) << Dump(door);
  EXPECT_NE(Screen(door).find("Bulletin line 23"), std::string::npos);
  EXPECT_EQ(Screen(door).find("Bulletin line 24"), std::string::npos);
  ASSERT_TRUE(Send(door, " "));
  ASSERT_TRUE(WaitText(door, "Bulletin line 25"));
  ASSERT_TRUE(Send(door, " "));
  ASSERT_TRUE(AtMenu());
  EXPECT_EQ(Quit(), 0);
}

// The player log keeps the last fifteen games: at 30 lines it is cut to the
// last 28 before the new entry; at 29 it is not cut.
struct LogCase {
  const char* name;
  int lines;
};
class PlayerLog : public GameTest, public ::testing::WithParamInterface<LogCase> {};

TEST_P(PlayerLog, KeepsTheLastFifteenGames) {
  const int lines = GetParam().lines;
  std::string log;
  for (int i = 1; i <= lines; ++i) log += "old line " + std::to_string(i) + "\r\n";
  WriteFile(DoorFile("LT_01.LOG"), log);
  Start();
  ASSERT_TRUE(AtMenu());
  EXPECT_EQ(Quit(), 0);
  CloseDoor(door);
  door = nullptr;
  std::vector<std::string> got = Lines(ReadFile(DoorFile("LT_01.LOG")));
  ASSERT_EQ(got.size(), lines == 30 ? 30u : 31u) << lines;
  EXPECT_EQ(got[0], lines == 30 ? "old line 3" : "old line 1");
  EXPECT_EQ(got[got.size() - 2], "12-20-2026 10:17 Jane Doe:");
  EXPECT_EQ(got.back(), "--0 turns, Broke even ");
}

INSTANTIATE_TEST_SUITE_P(Game, PlayerLog,
                         ::testing::Values(LogCase{"ThirtyLinesAreCut", 30},
                                           LogCase{"TwentyNineLinesAreKept", 29}),
                         ByName());

// How the caller's turns of the day are found in the turns file.
struct TurnsCase {
  const char* name;
  const char* file;
  const char* shown;  // row 23, columns 1-8
  const char* after;  // the file after quitting at once
};
class TurnsFile : public GameTest, public ::testing::WithParamInterface<TurnsCase> {};

TEST_P(TurnsFile, Lookup) {
  const TurnsCase& c = GetParam();
  WriteFile(DoorFile("Lotrin.TRN"), c.file);
  Start({"2", "60", "1000"});
  ASSERT_TRUE(AtMenu()) << c.file;
  EXPECT_EQ(Row(door, 23).substr(0, 8), c.shown) << c.file;
  EXPECT_EQ(Quit(), 0);
  CloseDoor(door);
  door = nullptr;
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), c.after) << c.file;
}

INSTANTIATE_TEST_SUITE_P(
    Game, TurnsFile,
    ::testing::Values(
        TurnsCase{"NameCaseMatters", "jane doe:5\r\n", "  0     ", "jane doe:5\r\nJane Doe:0\r\n"},
        TurnsCase{"LastEntryCounts", "Jane Doe:3\r\nX:1\r\nJane Doe:8\r\n", "  8     ",
                  "X:1\r\nJane Doe:8\r\n"},
        TurnsCase{"FourDigitsRead", "Jane Doe:123456\r\n", "  1234  ", "Jane Doe:1234\r\n"},
        TurnsCase{"CountOnTheNextLine", "Jane Doe\r\n:7\r\n", "  0     ",
                  "Jane Doe\r\n:7\r\nJane Doe:0\r\n"},
        TurnsCase{"NoLineEndAtTheEnd", "Jane Doe:2", "  2     ", "Jane Doe:2\r\n"},
        TurnsCase{"BelowZeroIsNone", "Jane Doe:-5\r\nX:-5\r\n", "  0     ",
                  "X:-5\r\nJane Doe:0\r\n"},
        TurnsCase{"LongNegativeIsNone", "Jane Doe:-32768\r\n", "  0     ", "Jane Doe:0\r\n"}),
    ByName());

// OM_DEBUG=ON (any case) writes the kit's debug log beside the door.
TEST_F(GameTest, DebugLogWhenAskedFor) {
  Start({"2", "60", "20"}, {{"OM_DEBUG", "on"}});
  ASSERT_TRUE(AtMenu());
  EXPECT_EQ(Quit(), 0);
  std::vector<std::string> log = Lines(ReadFile(DoorFile("DEBUG01.OMD")));
  std::vector<std::string> want = {
      " * 12-20-26  10:17:05   ExitInfo.BBS Conversion Routines",
      " * 12-20-26  10:17:05   RA V2.00 Exitinfo.bbs - No Change Required",
      " % 12-20-26  10:17:05   Searching For dorinfo1.def",
      " % 12-20-26  10:17:05   Reading Dorinfo",
      " % 12-20-26  10:17:05   Searching for exitinfo.bbs",
      " % 12-20-26  10:17:05   Reading EXITINFO.BBS",
      " % 12-20-26  10:17:05   Assigning Online Message Name for RA 2.00",
      " % 12-20-26  10:17:05   Function : GetSysDir",
  };
  ASSERT_GE(log.size(), want.size() + 3) << ReadFile(DoorFile("DEBUG01.OMD"));
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(log[i], want[i]);
  EXPECT_EQ(log[log.size() - 3], " % 12-20-26  10:17:05   Message name = ");
  EXPECT_EQ(log[log.size() - 2], " % 12-20-26  10:17:05   GetDorinfo completed successfully!");
  EXPECT_EQ(log.back(), " % 12-20-26  10:17:05   Trapexit Begin");
}

TEST_F(GameTest, NoDebugLogOtherwise) {
  Start({"2", "60", "20"}, {{"OM_DEBUG", "YES"}});
  ASSERT_TRUE(AtMenu());
  EXPECT_EQ(Quit(), 0);
  EXPECT_FALSE(Exists(DoorFile("DEBUG01.OMD")));
}

// A semaphore directory that does not exist ends the run at once.
TEST_F(GameTest, MissingSemaphoreDirectory) {
  const std::string before = ReadFile(NodeFile("DORINFO1.DEF"));
  Start({"2", "60", "20"}, {{"RASEM", "/nonexistent/sem"}});
  EXPECT_EQ(WaitExit(door), 6);
  EXPECT_NE(Screen(door).find("A Directory Change error has occured trying to locate"),
            std::string::npos)
      << Dump(door);
  EXPECT_NE(Screen(door).find("/nonexistent/sem"), std::string::npos);
  EXPECT_EQ(ReadFile(NodeFile("DORINFO1.DEF")), before);
}

// A drop file naming a port whose endpoint cannot be used: the door says so
// to the sysop only (standard error here, which is not the caller's line) and
// ends normally, touching no BBS file.
TEST_F(GameTest, RemotePortWithoutDriverIsRefused) {
  dorinfo.port = "COM2";
  WriteDrop();
  const std::string before = ReadFile(NodeFile("DORINFO1.DEF"));
  const std::string log = node.root + "/stderr.txt";
  door = StartDoor(node, {"-c", "exec \"$0\" 2 60 20 2>" + log, node.doorDir + "lotrin"}, clock,
                   {{"FOSSIL_COM2", "/nonexistent/ttyS1"}}, "/bin/sh");
  EXPECT_EQ(WaitExit(door), 0);
  std::string err = ReadFile(log);
  EXPECT_NE(err.find("\aFossil not installed\r\n"), std::string::npos) << err;
  EXPECT_NE(err.find("■ Coin Value: 2 minutes ■"), std::string::npos) << err;
  EXPECT_EQ(door->raw.find("Fossil"), std::string::npos) << "nothing reaches the caller's side";
  EXPECT_EQ(ReadFile(NodeFile("DORINFO1.DEF")), before);
  EXPECT_FALSE(Exists(DoorFile("LT_01.ERR")));
}

}  // namespace
}  // namespace lotrin::e2e
