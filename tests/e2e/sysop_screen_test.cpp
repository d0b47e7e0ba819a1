// What the sysop sees on a console of their own: the status bar on rows 24
// and 25 with its pages and its clock, never on the caller's screen; reports
// for the sysop that keep off the bar and off the game's screen; a console
// left tidy at the end.
#include <cstdio>
#include <string>

#include "door_fixture.h"

namespace lotrin::e2e {
namespace {

using SysopScreen = RemoteDoorTest;

TEST_F(SysopScreen, PageThreeClockMovesWithoutAKey) {
  clock.start = "2026-12-20 10:17:56";  // and running
  clock.frozen = false;
  StartWatched();
  ASSERT_TRUE(SysopKeys("\x1b[13~"));  // F3
  ASSERT_TRUE(WaitRow(remote.sysop, 24, "Program started on: 12-20-26 at 10:17"))
      << Dump(remote.sysop);
  // Normally still 10:17 with 59 minutes left; a busy machine may have got
  // here after 10:18:00, with a minute less for each minute more.
  const std::string bar = Row(remote.sysop, 24);
  const std::size_t at = bar.find("Current Time : ");
  ASSERT_NE(at, std::string::npos) << Dump(remote.sysop);
  const int minute = std::stoi(bar.substr(at + 15, 2)) * 60 + std::stoi(bar.substr(at + 18, 2));
  ASSERT_GE(minute, 10 * 60 + 17) << Dump(remote.sysop);
  auto shown = [](int m, int left) {
    char text[48];
    std::snprintf(text, sizeof text, "Current Time : %02d:%02d   %d Min", m / 60, m % 60, left);
    return std::string(text);
  };
  const int left = 59 - (minute - (10 * 60 + 17));
  EXPECT_NE(bar.find(shown(minute, left) + "   Left"), std::string::npos) << Dump(remote.sysop);
  EXPECT_NE(Row(remote.sysop, 25).find("Flags:  A:[--------]"), std::string::npos);
  EXPECT_NE(Row(remote.sysop, 25).find("[Snoop ON]"), std::string::npos);
  // The minute turns (at 10:18:00 normally), with no key pressed: the bar shows it.
  EXPECT_TRUE(WaitRow(remote.sysop, 24, shown(minute + 1, left - 1), 70000)) << Dump(remote.sysop);
  EXPECT_EQ(Row(door, 24), std::string(80, ' ')) << "never on the caller's screen";
  EXPECT_EQ(Row(door, 25), std::string(80, ' '));
  EXPECT_EQ(Quit(), 0);
}

TEST_F(SysopScreen, PageOneWithALongNameAndLocation) {
  dorinfo.first = "ALEXANDRA-MARIA";
  dorinfo.last = "VANDERBERGHENS";
  dorinfo.city = "Llanfairpwllgwyngyll City";
  WriteDrop();
  const std::string name = "Alexandra-Maria Vanderberghens";  // 30 characters
  const std::string city = "Llanfairpwllgwyngyll City";       // 25
  StartWatched(name);
  ASSERT_TRUE(SysopKeys("\x1bOP"));  // F1
  ASSERT_TRUE(WaitRow(remote.sysop, 24, name)) << Dump(remote.sysop);
  // 50 - 30 - 25 is below zero: no blanks before "[Line", and the page is
  // cut to its 78 characters.
  EXPECT_EQ(Row(remote.sysop, 24), " " + name + " of " + city + " at 38400 Bps [Line ")
      << Dump(remote.sysop);
  EXPECT_EQ(Row(remote.sysop, 25).substr(0, 44), " Security: 100    Time : 59 Min       [ANSI]")
      << Dump(remote.sysop);
  // Pages 4 to 9 are blank bars; F10 hides the bar.
  ASSERT_TRUE(SysopKeys("\x1b[15~"));  // F5: page 5
  EXPECT_TRUE(WaitRow(remote.sysop, 24, std::string(78, ' '))) << Dump(remote.sysop);
  ASSERT_TRUE(SysopKeys("\x1b[21~"));
  for (int i = 0; i < 200 && CellAt(remote.sysop, 24, 2).bg == 7; ++i) Pump(door, 50);
  EXPECT_NE(CellAt(remote.sysop, 24, 2).bg, 7) << "F10 leaves no grey bar: " << Dump(remote.sysop);
  EXPECT_EQ(Quit(), 0);
}

TEST_F(SysopScreen, ReportsKeepOffTheBarAndTheBarGoesAtTheEnd) {
  StartWatched();
  ASSERT_TRUE(SysopKeys("\x1bOP"));
  ASSERT_TRUE(WaitRow(remote.sysop, 25, "Security:")) << Dump(remote.sysop);
  ASSERT_TRUE(Turn("5", 'u'));
  ASSERT_TRUE(Send(door, "q") && WaitText(door, "Are you sure? [Y/n]:"));
  ASSERT_TRUE(Send(door, "y"));
  bool reportSeen = false, overBar = false;
  for (int i = 0; i < 1000 && !HasExited(door); ++i) {
    Pump(door, 20);
    const std::string s = Screen(remote.sysop);
    if (s.find("Old Elapsed") != std::string::npos) reportSeen = true;
    if (Row(remote.sysop, 24).find("Elapsed") != std::string::npos ||
        Row(remote.sysop, 25).find("Elapsed") != std::string::npos ||
        Row(remote.sysop, 24).find("TmLimit") != std::string::npos ||
        Row(remote.sysop, 25).find("TmLimit") != std::string::npos) {
      overBar = true;
    }
  }
  EXPECT_EQ(WaitExit(door), 0);
  Pump(remote.sysop, 200);
  EXPECT_TRUE(reportSeen) << Dump(remote.sysop);
  EXPECT_FALSE(overBar) << Dump(remote.sysop);
  EXPECT_NE(CellAt(remote.sysop, 25, 2).bg, 7) << "the bar is gone: " << Dump(remote.sysop);
  EXPECT_EQ(Row(remote.sysop, 25).find("Security"), std::string::npos) << Dump(remote.sysop);
}

// Local mode: Ctrl-C at the menu; the notice goes below the game's screen,
// not into the menu box.
TEST_F(DoorTest, CtrlBreakNoticeBelowTheBoard) {
  Start();
  ASSERT_TRUE(AtMenu()) << Dump(door);
  const std::string menuRow = Row(door, 21);
  ASSERT_TRUE(Send(door, "\x03"));
  EXPECT_EQ(WaitExit(door), 255);
  EXPECT_EQ(Row(door, 21), menuRow) << Dump(door);
  EXPECT_NE(Row(door, 24).find("Sysop Hit Ctrl-Break!"), std::string::npos) << Dump(door);
}

}  // namespace
}  // namespace lotrin::e2e
