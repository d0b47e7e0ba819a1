// A caller who hangs up while the door pauses: after a notice, a refusal,
// the broken bank, in the settlement and the closing summary. The pause
// watches the line as a wait for a key does: the run ends there with
// carrier lost, logged before half the pause has gone by, and nothing after
// the pause is written. Where the game settles whatever happens (the bank
// is broken, the settlement has begun) the hang-up cuts the pause short and
// the settlement is written whole, once, before the run ends with carrier
// lost, within the pause's length. A remote caller on a socket pair (its
// end tells of nothing but end of file) or on a pty (a hang-up there is
// also SIGHUP; a BBS may send SIGHUP alone), the sysop on a second pty.
// The clock is frozen at 2026-12-20 10:17:05 (the first turn rolls 1+3);
// where the pause is a single second the clock runs at a quarter of its
// speed, so that the pause is long against the time a hang-up takes.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>

#include "door_fixture.h"

namespace lotrin::e2e {
namespace {

// Where the run is when its steps begin.
enum class From { kMenu, kDisplayPrompt, kStart, kEventWarning };

// What a settled run leaves: the caller's time in both drop files, and the
// day's files beside the door ("" where there is none).
struct Settled {
  int tmLimit, elapsed;
  std::string line12;
  std::string turns, barred, playerLog, bank;
};

struct PauseCase {
  const char* name;
  double speed;  // 0: the frozen clock
  std::function<void(const std::string& doorDir, Dorinfo&, ExitInfo&)> setUp;
  std::vector<std::string> args;
  From from;
  std::vector<std::pair<std::string, std::string>> steps;  // keys, then the text to wait for
  std::string inPause;             // on the sysop's screen once the door pauses
  int pauseMs;                     // the pause, by the door's clock
  std::optional<Settled> settled;  // the run settles whatever happens
  LineSetup line = LineSetup::kSocketPair;
  int signal = 0;  // the BBS's hang-up signal instead of a closed line
};

const std::string kSquare = "\xE2\x96\xA0";
const std::string kLogHead = "12-20-2026 10:17 Jane Doe:\r\n";

// 60 minutes, 30 coins of 2, a win of one coin lifts them to 62 and past a
// bank limit of 61.
const Settled kBankBroken = {62,
                             13,
                             "62",
                             "Jane Doe:1\r\n",
                             "JANE DOE\r\n",
                             kLogHead + "--1 turns, Won 2 mins, broke the bank\r\n",
                             ""};

std::vector<PauseCase> Cases() {
  auto nothing = [](const std::string&, Dorinfo&, ExitInfo&) {};
  // A forced event at that time of day.
  auto event = [](const char* at) {
    return [at](const std::string&, Dorinfo&, ExitInfo& e) {
      e.eventStatus = 1;
      e.eventForced = 1;
      e.eventTime = at;
    };
  };
  const std::vector<std::string> plain = {"2", "60", "20"};
  const std::vector<std::pair<std::string, std::string>> winFiveAndQuit = {
      {"p", "Enter number of coins"},
      {"5\r", "Betting on"},
      {"u", "Paying 10 Coins"},
      {"q", "Are you sure?"},
      {"y", ""}};
  return {
      {"TooManyCoins",
       0,
       nothing,
       plain,
       From::kMenu,
       {{"p", "Enter number of coins"}, {"99\r", ""}},
       "You cannot wager that many coins!",
       2000,
       std::nullopt},
      {"BrokeTheBank",
       0,
       nothing,
       {"2", "1", "20"},
       From::kMenu,
       {{"p", "Enter number of coins"}, {"1\r", "Betting on"}, {"u", ""}},
       "You Broke the Bank!",
       3000,
       kBankBroken},
      {"BrokeTheBankOnAPty",
       0,
       nothing,
       {"2", "1", "20"},
       From::kMenu,
       {{"p", "Enter number of coins"}, {"1\r", "Betting on"}, {"u", ""}},
       "You Broke the Bank!",
       3000,
       kBankBroken,
       LineSetup::kPty},
      {"BrokeTheBankAndTheBbsSignals",
       0,
       nothing,
       {"2", "1", "20"},
       From::kMenu,
       {{"p", "Enter number of coins"}, {"1\r", "Betting on"}, {"u", ""}},
       "You Broke the Bank!",
       3000,
       kBankBroken,
       LineSetup::kPty,
       SIGHUP},
      {"Settlement",
       0.25,
       nothing,
       plain,
       From::kMenu,
       {{"q", "Are you sure?"}, {"y", ""}},
       kSquare + " New TmLimit:",
       1000,
       Settled{60, 15, "60", "Jane Doe:0\r\n", "", kLogHead + "--0 turns, Broke even \r\n", ""}},
      {"WinningsPastAnEvent", 0, event("10:57"), plain, From::kEventWarning, winFiveAndQuit,
       "are likely to lose some of your winnings when the BBS is restarted.", 4000,
       Settled{70, 5, "70", "Jane Doe:1\r\n", "", kLogHead + "--1 turns, Won 10 minutes\r\n", ""}},
      {"WinningsPastAnEventBanked",
       0,
       event("11:27"),
       {"2", "60", "20", "/B"},
       From::kEventWarning,
       winFiveAndQuit,
       "Time automatically deposited in your time bank account: 5 minutes",
       5000,
       Settled{65, 10, "65", "Jane Doe:1\r\n", "", kLogHead + "--1 turns, Won 10 minutes\r\n",
               "Jane Doe:5\r\n"}},
      {"HelpFileMissing",
       0,
       [](const std::string& dir, Dorinfo&, ExitInfo&) { ::unlink((dir + "Lotrin.Hlp").c_str()); },
       plain,
       From::kMenu,
       {{"h", ""}},
       "Lotrin.Hlp file not found!",
       2000,
       std::nullopt},
      {"PlayerLogEmpty",
       0.25,
       nothing,
       plain,
       From::kMenu,
       {{"l", ""}},
       "The log file is empty!",
       1000,
       std::nullopt},
      {"Barred",
       0,
       [](const std::string& dir, Dorinfo&, ExitInfo&) {
         WriteFile(dir + "Lotrin.USR", "JANE DOE\r\n");
       },
       plain,
       From::kStart,
       {},
       "Returning to LOTRIN TEST BBS",
       3000,
       std::nullopt},
      {"TooLittleTime",
       0,
       [](const std::string&, Dorinfo& d, ExitInfo&) { d.minutes = "2"; },
       plain,
       From::kStart,
       {},
       "Sorry but you do not have enough time to play Lotrin",
       3000,
       std::nullopt},
      {"NoAnsi",
       0.25,
       [](const std::string&, Dorinfo& d, ExitInfo&) { d.graphics = "0"; },
       plain,
       From::kDisplayPrompt,
       {{"a", ""}},
       "This game requires ANSI graphics to be ON!",
       1000,
       std::nullopt},
  };
}

class HangUpInAPause : public RemoteDoorTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(HangUpInAPause, EndsTheRunThere) {
  const PauseCase& c = GetParam();
  c.setUp(node.doorDir, dorinfo, exitinfo);
  WriteDrop();
  const std::string dorinfoBefore = ReadFile(NodeFile("DORINFO1.DEF"));
  const std::string exitinfoBefore = Exitinfo();
  if (c.speed > 0) {
    clock.frozen = false;
    clock.speed = c.speed;
  }
  RemoteOptions opt;
  opt.line = c.line;
  opt.sysopTty = true;
  ASSERT_NE(StartLine(opt, c.args), nullptr);
  if (c.from == From::kEventWarning) {
    ASSERT_TRUE(WaitText(door, "---PAUSED---", 30000)) << Dump(door);
    ASSERT_TRUE(Send(door, " "));
  }
  if (c.from == From::kMenu || c.from == From::kEventWarning) {
    ASSERT_TRUE(AtMenu(30000)) << Dump(door);
  }
  if (c.from == From::kDisplayPrompt) {
    ASSERT_TRUE(WaitText(door, "Select: ", 30000)) << Dump(door);
  }
  for (const auto& [keys, text] : c.steps) {
    ASSERT_TRUE(Send(door, keys));
    if (!text.empty()) {
      ASSERT_TRUE(WaitText(door, text)) << Dump(door);
    }
  }
  ASSERT_TRUE(WaitText(remote.sysop, c.inPause, 30000)) << Dump(remote.sysop);
  const auto hungUp = std::chrono::steady_clock::now();
  if (c.signal != 0) {
    ASSERT_EQ(::kill(door->pid, c.signal), 0);
  } else {
    HangUpCaller(door);
  }
  // The run's end is logged before the exit path's own pause; a door that
  // waited its pause out logs it only after that. A settling run writes its
  // files first, and is given the pause's whole length for it.
  const std::string errLog = DoorFile("LT_01.ERR");
  const double pauseRealMs = c.pauseMs / (c.speed > 0 ? c.speed : 1.0);
  const auto bound =
      std::chrono::milliseconds(static_cast<int>(c.settled ? pauseRealMs : pauseRealMs / 2));
  while (!Exists(errLog) && std::chrono::steady_clock::now() - hungUp < bound) {
    Pump(remote.sysop, 10);
  }
  EXPECT_TRUE(Exists(errLog)) << "the pause ran out before the hang-up was seen";
  EXPECT_EQ(WaitExit(door, 20000), 1) << Dump(remote.sysop);
  const std::vector<std::string> err = Lines(ReadFile(errLog));
  ASSERT_GE(err.size(), 3u);
  EXPECT_EQ(err[2].substr(21), "   Carrier Lost");
  EXPECT_EQ(err.size(), 4u) << "one end, logged once";
  auto fileOrNone = [](const std::string& path) { return Exists(path) ? ReadFile(path) : ""; };
  if (!c.settled) {
    EXPECT_EQ(ReadFile(NodeFile("DORINFO1.DEF")), dorinfoBefore);
    EXPECT_EQ(Exitinfo(), exitinfoBefore);
    EXPECT_FALSE(Exists(DoorFile("LT_01.LOG")));
    EXPECT_FALSE(Exists(DoorFile("Lotrin.TRN")));
    return;
  }
  const Settled& s = *c.settled;
  ExpectBbsTime(s.tmLimit, s.elapsed, s.line12);
  EXPECT_EQ(fileOrNone(DoorFile("Lotrin.TRN")), s.turns);
  EXPECT_EQ(fileOrNone(DoorFile("Lotrin.USR")), s.barred);
  EXPECT_EQ(fileOrNone(DoorFile("LT_01.LOG")), s.playerLog);
  EXPECT_EQ(fileOrNone(NodeFile("THEBANK.EXT")), s.bank);
}

INSTANTIATE_TEST_SUITE_P(Delays, HangUpInAPause, ::testing::ValuesIn(Cases()), ByName());

}  // namespace
}  // namespace lotrin::e2e
