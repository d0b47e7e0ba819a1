// A caller who hangs up while the door pauses: after a notice, a refusal,
// the settlement. The pause watches the line as a wait for a key does: the
// run ends there with carrier lost, logged before half the pause has gone
// by, and nothing after the pause is written. A remote caller on a socket
// pair (its end tells of nothing but end of file), the sysop on a second
// pty. The clock is frozen at 2026-12-20 10:17:05 (the first turn rolls
// 1+3); where the pause is a single second the clock runs at a quarter of
// its speed, so that the pause is long against the time a hang-up takes.
#include <unistd.h>

#include <chrono>
#include <functional>

#include "door_fixture.h"

namespace lotrin::e2e {
namespace {

// Where the run is when its steps begin.
enum class From { kMenu, kDisplayPrompt, kStart };

struct PauseCase {
  const char* name;
  double speed;  // 0: the frozen clock
  std::function<void(const std::string& doorDir, Dorinfo&)> setUp;
  std::vector<std::string> args;
  From from;
  std::vector<std::pair<std::string, std::string>> steps;  // keys, then the text to wait for
  std::string inPause;  // on the sysop's screen once the door pauses
  int pauseMs;          // the pause, by the door's clock
  bool settled;         // the drop files are settled before the pause
};

const std::string kSquare = "\xE2\x96\xA0";

std::vector<PauseCase> Cases() {
  auto nothing = [](const std::string&, Dorinfo&) {};
  const std::vector<std::string> plain = {"2", "60", "20"};
  return {
      {"TooManyCoins",
       0,
       nothing,
       plain,
       From::kMenu,
       {{"p", "Enter number of coins"}, {"99\r", ""}},
       "You cannot wager that many coins!",
       2000,
       false},
      {"BrokeTheBank",
       0,
       nothing,
       {"2", "5", "20"},
       From::kMenu,
       {{"p", "Enter number of coins"}, {"3\r", "Betting on"}, {"u", ""}},
       "You Broke the Bank!",
       3000,
       false},
      {"Settlement",
       0.25,
       nothing,
       plain,
       From::kMenu,
       {{"q", "Are you sure?"}, {"y", ""}},
       kSquare + " New TmLimit:",
       1000,
       true},
      {"HelpFileMissing",
       0,
       [](const std::string& dir, Dorinfo&) { ::unlink((dir + "Lotrin.Hlp").c_str()); },
       plain,
       From::kMenu,
       {{"h", ""}},
       "Lotrin.Hlp file not found!",
       2000,
       false},
      {"PlayerLogEmpty",
       0.25,
       nothing,
       plain,
       From::kMenu,
       {{"l", ""}},
       "The log file is empty!",
       1000,
       false},
      {"Barred",
       0,
       [](const std::string& dir, Dorinfo&) { WriteFile(dir + "Lotrin.USR", "JANE DOE\r\n"); },
       plain,
       From::kStart,
       {},
       "Returning to LOTRIN TEST BBS",
       3000,
       false},
      {"TooLittleTime",
       0,
       [](const std::string&, Dorinfo& d) { d.minutes = "2"; },
       plain,
       From::kStart,
       {},
       "Sorry but you do not have enough time to play Lotrin",
       3000,
       false},
      {"NoAnsi",
       0.25,
       [](const std::string&, Dorinfo& d) { d.graphics = "0"; },
       plain,
       From::kDisplayPrompt,
       {{"a", ""}},
       "This game requires ANSI graphics to be ON!",
       1000,
       false},
  };
}

class HangUpInAPause : public RemoteDoorTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(HangUpInAPause, EndsTheRunThere) {
  const PauseCase& c = GetParam();
  c.setUp(node.doorDir, dorinfo);
  WriteDrop();
  const std::string dorinfoBefore = ReadFile(NodeFile("DORINFO1.DEF"));
  const std::string exitinfoBefore = Exitinfo();
  if (c.speed > 0) {
    clock.frozen = false;
    clock.speed = c.speed;
  }
  RemoteOptions opt;
  opt.line = LineSetup::kSocketPair;
  opt.sysopTty = true;
  ASSERT_NE(StartLine(opt, c.args), nullptr);
  if (c.from == From::kMenu) {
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
  HangUpCaller(door);
  // The run's end is logged before the exit path's own pause; a door that
  // waited its pause out logs it only after that.
  const std::string errLog = DoorFile("LT_01.ERR");
  const auto halfPause =
      std::chrono::milliseconds(static_cast<int>(c.pauseMs / (c.speed > 0 ? c.speed : 1.0) / 2));
  while (!Exists(errLog) && std::chrono::steady_clock::now() - hungUp < halfPause) {
    Pump(remote.sysop, 10);
  }
  EXPECT_TRUE(Exists(errLog)) << "the pause ran out before the hang-up was seen";
  EXPECT_EQ(WaitExit(door, 20000), 1) << Dump(remote.sysop);
  const std::vector<std::string> err = Lines(ReadFile(errLog));
  ASSERT_GE(err.size(), 3u);
  EXPECT_EQ(err[2].substr(21), "   Carrier Lost");
  if (!c.settled) {
    EXPECT_EQ(ReadFile(NodeFile("DORINFO1.DEF")), dorinfoBefore);
    EXPECT_EQ(Exitinfo(), exitinfoBefore);
    EXPECT_FALSE(Exists(DoorFile("LT_01.LOG")));
    EXPECT_FALSE(Exists(DoorFile("Lotrin.TRN")));
  }
}

INSTANTIATE_TEST_SUITE_P(Delays, HangUpInAPause, ::testing::ValuesIn(Cases()), ByName());

}  // namespace
}  // namespace lotrin::e2e
