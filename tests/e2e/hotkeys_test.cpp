// The sysop's hot keys, pressed on the sysop's own terminal while a remote
// caller is at the menu, in the stake prompt or at a pause of the help file:
// each does its work, and the wait it broke into goes on afterwards.
#include <string>
#include <utility>

#include "door_fixture.h"

namespace lotrin::e2e {
namespace {

enum class Where { kMenu, kStake, kPause };

const char* WhereName(Where w) {
  switch (w) {
    case Where::kMenu: return "Menu";
    case Where::kStake: return "Stake";
    case Where::kPause: return "Pause";
  }
  return "?";
}

class HotKeyTest : public RemoteDoorTest {
 protected:
  void GoTo(Where w) {
    switch (w) {
      case Where::kMenu: break;
      case Where::kStake:
        ASSERT_TRUE(Send(door, "p") && WaitText(door, "Enter number of coins")) << Dump(door);
        break;
      case Where::kPause:
        ASSERT_TRUE(Send(door, "h") && WaitText(door, "---PAUSED---")) << Dump(door);
        break;
    }
  }
  // The interrupted wait still takes its answer, and the game goes on to
  // the menu and a normal end. (At the menu the cursor stays where the hot
  // key left it.)
  void ContinueFrom(Where w) {
    switch (w) {
      case Where::kMenu: EXPECT_EQ(Quit(), 0) << Dump(door); return;
      case Where::kStake:
        ASSERT_TRUE(Send(door, "5\r") && WaitText(door, "Betting on")) << Dump(door);
        ASSERT_TRUE(Send(door, "u")) << Dump(door);
        // The roll is whatever the generator gives now (line noise reseeds it).
        for (int i = 0; i < 400; ++i) {
          const std::string prompt = Row(door, 2);
          if (prompt.find("Paying") != std::string::npos ||
              prompt.find("You Lose!") != std::string::npos)
            break;
          Pump(door, 50);
        }
        break;
      case Where::kPause: ASSERT_TRUE(Send(door, "q")) << Dump(door); break;
    }
    ASSERT_TRUE(AtMenu()) << Dump(door);
    EXPECT_EQ(Quit(), 0) << Dump(door);
  }
  // Alt-C on the sysop's terminal: the chat begins on the caller's screen.
  ::testing::AssertionResult BreakInForChat() {
    if (!SysopKeys("\x1b"
                   "c"))
      return ::testing::AssertionFailure() << "Alt-C not sent";
    if (!WaitText(door, "SYSOP Breaking In For Chat....")) {
      return ::testing::AssertionFailure() << Dump(door);
    }
    return ::testing::AssertionSuccess();
  }
};

class EveryPlace : public HotKeyTest, public ::testing::WithParamInterface<Where> {};

std::string PlaceName(const ::testing::TestParamInfo<Where>& info) {
  return WhereName(info.param);
}

TEST_P(EveryPlace, ChatBothSidesThenBack) {
  StartWatched();
  GoTo(GetParam());
  ASSERT_TRUE(BreakInForChat());
  ASSERT_TRUE(SysopKeys("Hello caller"));
  ASSERT_TRUE(WaitText(door, "Hello caller")) << Dump(door);
  ASSERT_TRUE(Send(door, " and sysop"));
  ASSERT_TRUE(WaitText(remote.sysop, "Hello caller and sysop")) << Dump(remote.sysop);
  // Esc from the caller does not end it; from the sysop it does.
  ASSERT_TRUE(SendSlow(door, "\x1b", 150));
  ASSERT_TRUE(Send(door, "!"));
  ASSERT_TRUE(WaitText(door, "Hello caller and sysop!")) << Dump(door);
  ASSERT_TRUE(SendSlow(remote.sysop, "\x1b", 150));
  ASSERT_TRUE(SentToCaller("SYSOP leaving Chat... ")) << Dump(door);
  ASSERT_TRUE(Redrawn("Hello caller")) << Dump(door);
  ContinueFrom(GetParam());
}

TEST_P(EveryPlace, TwoMinutesUpShowInBothDropFilesAtOnce) {
  StartWatched();
  GoTo(GetParam());
  ASSERT_TRUE(SysopKeys("\x1b[A"));
  bool seen = false;
  for (int i = 0; i < 400 && !seen; ++i) {
    Pump(door, 50);
    seen = ExitTmLimit(Exitinfo()) == 62;
  }
  EXPECT_TRUE(seen) << "EXITINFO.BBS has the two minutes while the door runs";
  EXPECT_EQ(DorinfoLines().at(11), "62");
  ContinueFrom(GetParam());
}

TEST_P(EveryPlace, TwoMinutesDownCountInTheStatusBar) {
  StartWatched();
  GoTo(GetParam());
  ASSERT_TRUE(SysopKeys("\x1bOP"));  // F1: page 1 shows the minutes left
  ASSERT_TRUE(WaitRow(remote.sysop, 25, "Time : 59 Min")) << Dump(remote.sysop);
  ASSERT_TRUE(SysopKeys("\x1b[B"));
  EXPECT_TRUE(WaitRow(remote.sysop, 25, "Time : 57 Min")) << Dump(remote.sysop);
  EXPECT_EQ(ExitTmLimit(Exitinfo()), 60) << "nothing is written to the drop files";
  ContinueFrom(GetParam());
}

TEST_P(EveryPlace, LineNoiseThenTheWaitGoesOn) {
  StartWatched();
  GoTo(GetParam());
  const std::size_t before = door->raw.size();
  ASSERT_TRUE(SysopKeys("\x1bg"));
  for (int i = 0; i < 200 && door->raw.size() == before; ++i) Pump(door, 50);
  EXPECT_GT(door->raw.size(), before) << "the caller got the noise";
  ASSERT_FALSE(HasExited(door));
  ContinueFrom(GetParam());
}

TEST_P(EveryPlace, HangUpEndsWithCarrierLost) {
  StartWatched();
  GoTo(GetParam());
  ASSERT_TRUE(SysopKeys("\x1bh"));
  EXPECT_TRUE(WaitText(remote.sysop, "Hanging Up on User!!")) << Dump(remote.sysop);
  EXPECT_EQ(WaitExit(door, 10000), 1);
  ExpectBbsTime(60, 15, "60");
  EXPECT_NE(ReadFile(DoorFile("LT_01.ERR")).find("Carrier Lost"), std::string::npos);
}

TEST_P(EveryPlace, ShellOnTheSysopsTerminalWhileTheCallerWaits) {
  StartWatched("Jane Doe", {{"COMSPEC", "/bin/sh"}});
  GoTo(GetParam());
  ASSERT_TRUE(SysopKeys("\x1bj"));
  ASSERT_TRUE(SentToCaller("Please wait... SysOp Jumping to DOS")) << Dump(door);
  ASSERT_TRUE(WaitText(remote.sysop, "Type \"EXIT\" to return to Lotrin...")) << Dump(remote.sysop);
  ASSERT_TRUE(SysopKeys("echo shell-$((6*7))\r"));
  ASSERT_TRUE(WaitText(remote.sysop, "shell-42")) << "a working shell: " << Dump(remote.sysop);
  ASSERT_TRUE(SysopKeys("exit\r"));
  ASSERT_TRUE(SentToCaller(" Thank you for Waiting... ")) << Dump(door);
  ASSERT_TRUE(Redrawn("Please wait...")) << Dump(door);
  ASSERT_TRUE(WaitText(remote.sysop, "Player: Jane Doe")) << Dump(remote.sysop);
  ContinueFrom(GetParam());
}

TEST_P(EveryPlace, QuitNowWithoutSettlement) {
  StartWatched();
  GoTo(GetParam());
  ASSERT_TRUE(SysopKeys("\x1bt"));
  EXPECT_EQ(WaitExit(door, 10000), 0);
  ExpectBbsTime(60, 15, "60");
  EXPECT_FALSE(Exists(DoorFile("Lotrin.TRN"))) << "no turns recorded";
  EXPECT_FALSE(Exists(DoorFile("LT_01.LOG"))) << "no player log";
}

INSTANTIATE_TEST_SUITE_P(HotKeys, EveryPlace,
                         ::testing::Values(Where::kMenu, Where::kStake, Where::kPause), PlaceName);

TEST_F(HotKeyTest, QuitNowHandsAQuickBbsRecordBack) {
  const std::string qbbs =
      ReadFile(std::string(LOTRIN_SOURCE_DIR) + "/samples/qbbs276/EXITINFO.BBS");
  ASSERT_EQ(qbbs.size(), 702u);
  WriteFile(NodeFile("EXITINFO.BBS"), qbbs);
  StartWatched();
  ASSERT_EQ(Exitinfo().size(), 2363u) << "in the RemoteAccess 2.00 form while the door runs";
  ASSERT_TRUE(SysopKeys("\x1bt"));
  EXPECT_EQ(WaitExit(door, 10000), 0);
  EXPECT_EQ(Exitinfo(), qbbs) << "back as the BBS wrote it: no minutes were settled";
  EXPECT_FALSE(Exists(NodeFile("EXITINFO.276")));
}

TEST_F(HotKeyTest, TwoMinutesDownWithTooLittleLeftIsTheTimeLimit) {
  dorinfo.minutes = "3";
  exitinfo.tmLimit = 3;
  WriteDrop();
  StartWatched();
  ASSERT_TRUE(SysopKeys("\x1b[B"));
  EXPECT_EQ(WaitExit(door, 10000), 2);
}

// An "unlimited" caller (65535 minutes on line 12, the most a signed word
// holds in EXITINFO.BBS) stays unlimited: two minutes more keep the most
// the BBS reads back, 32767, and never wrap round to a minute or two. (A
// day's worth of minutes could run past any event: the event warning comes
// first.)
TEST_F(HotKeyTest, TwoMinutesUpForAnUnlimitedCaller) {
  dorinfo.minutes = "65535";
  exitinfo.tmLimit = 32767;
  WriteDrop();
  RemoteOptions opt;
  opt.sysopTty = true;
  ASSERT_NE(StartLine(opt, {"2", "60", "20"}), nullptr);
  ASSERT_TRUE(WaitText(door, "---PAUSED---")) << Dump(door);
  ASSERT_TRUE(Send(door, " "));
  ASSERT_TRUE(AtMenu()) << Dump(door);
  ASSERT_TRUE(WaitText(remote.sysop, "Player: Jane Doe")) << Dump(remote.sysop);
  ASSERT_TRUE(SysopKeys("\x1b[A"));
  bool written = false;
  for (int i = 0; i < 50 && !written; ++i) {
    Pump(door, 50);
    written = Exitinfo() != ExitInfoBytes(exitinfo);
  }
  EXPECT_TRUE(written) << "the two minutes are written while the door runs";
  EXPECT_EQ(ExitTmLimit(Exitinfo()), 32767);
  EXPECT_EQ(DorinfoLines().at(11), "32767");
  EXPECT_EQ(Quit(), 0) << Dump(door);
  ExpectBbsTime(32767, 13, "32767");
}

// With the sysop's status bar shown, a clear still clears the whole of the
// caller's screen, on a terminal that takes a form feed for a line feed too:
// after a chat the board is drawn again where it belongs, not a row up.
TEST_F(HotKeyTest, WithTheBarShownTheRedrawAfterAChatLinesUp) {
  StartWatched("Jane Doe", {}, ",utf8");
  const std::string top = Row(door, 1);
  const std::string bottom = Row(door, 23);
  ASSERT_NE(bottom.find("Player: Jane Doe"), std::string::npos) << Dump(door);
  ASSERT_TRUE(SysopKeys("\x1bOP"));  // F1: the bar on rows 24-25
  ASSERT_TRUE(WaitRow(remote.sysop, 25, "Time :")) << Dump(remote.sysop);
  ASSERT_TRUE(BreakInForChat());
  ASSERT_TRUE(SysopKeys("Hello caller"));
  ASSERT_TRUE(WaitText(door, "Hello caller")) << Dump(door);
  ASSERT_TRUE(SendSlow(remote.sysop, "\x1b", 150));
  ASSERT_TRUE(Redrawn("Hello caller")) << Dump(door);
  bool lined = false;
  for (int i = 0; i < 200 && !lined; ++i) {
    lined = Row(door, 1) == top && Row(door, 23) == bottom;
    if (!lined) Pump(door, 50);
  }
  EXPECT_TRUE(lined) << Dump(door);
  EXPECT_EQ(Quit(), 0);
}

TEST_F(HotKeyTest, ChatLineWrapsAtTheLastBlank) {
  StartWatched();
  ASSERT_TRUE(BreakInForChat());
  // 60 characters, a blank, then a word that runs past 65.
  const std::string first(60, 'a');
  ASSERT_TRUE(Send(door, first + " wrapped"));
  ASSERT_TRUE(WaitText(door, "wrapped")) << Dump(door);
  Pump(door, 200);
  const auto [row, col] = Cursor(door);
  EXPECT_EQ(Row(door, row).substr(0, 7), "wrapped") << Dump(door);
  EXPECT_EQ(Row(door, row - 1), first + std::string(20, ' ')) << Dump(door);
  // No blank at all: the new character goes on alone.
  ASSERT_TRUE(Send(door, "\r" + std::string(70, 'b')));
  // All 70 taken: five on the new row below 65 (a busy machine may take a while).
  auto done = [&] {
    const int r = Cursor(door).first;
    return r > 1 && Row(door, r).substr(0, 6) == "bbbbb " &&
           Row(door, r - 1).substr(0, 66) == std::string(65, 'b') + " ";
  };
  for (int i = 0; i < 200 && !done(); ++i) Pump(door, 50);
  const auto [row2, col2] = Cursor(door);
  EXPECT_EQ(Row(door, row2).substr(0, 6), "bbbbb ") << Dump(door);
  EXPECT_EQ(Row(door, row2 - 1).substr(0, 66), std::string(65, 'b') + " ") << Dump(door);
  (void)col;
  (void)col2;
  ASSERT_TRUE(SendSlow(remote.sysop, "\x1b", 150));
  ASSERT_TRUE(Redrawn("bbbbb")) << Dump(door);
  EXPECT_EQ(Quit(), 0);
}

}  // namespace
}  // namespace lotrin::e2e
