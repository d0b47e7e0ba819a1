// The console in-process: what reaches the caller byte for byte, what the
// local screen shows, the keys from both keyboards, line input, the watchdog's
// minutes, inactivity and carrier, all on a fake line and a fake clock.
#include "console/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "console_rig.h"
#include "scratch_dir.h"

namespace lotrin {
namespace {

using testing::ConsoleRig;
using testing::Ended;

constexpr std::int64_t kMinute = 60000;

// The exit code the console ended with, or -1 when it did not end.
template <typename F>
int EndOf(F&& run) {
  try {
    run();
  } catch (const Ended& e) {
    return static_cast<int>(e.code);
  }
  return -1;
}

// --- output ---

TEST(ConsoleOutput, ColourSequencesOnlyWhereTheColourChanges) {
  ConsoleRig r;
  r.OpenLine();
  PutText(r.c, {pc::kWhite, pc::kBlack}, "ab");  // the colour the console starts with
  PutText(r.c, {pc::kWhite, pc::kBlack}, "c");
  PutText(r.c, {pc::kYellow, pc::kBlue}, "d");
  PutText(r.c, {pc::kYellow, pc::kBlue, true}, "e");
  PutLine(r.c, {pc::kLightGrey, pc::kBlack}, "f");
  EXPECT_EQ(r.Sent(), "abc\x1b[0;1;33;44md\x1b[1;5;33;44me\x1b[0;0;37;40mf\r\n");
  EXPECT_EQ(r.Row(1).substr(0, 7), "abcdef ");
  EXPECT_EQ(r.AttrAt(1, 1), 0x07) << "the local screen starts in the driver's own grey";
  EXPECT_EQ(r.AttrAt(1, 4), 0x1E);
  EXPECT_EQ(r.AttrAt(1, 5), 0x9E);
  EXPECT_EQ(r.c.screen.grid.row, 2);
}

TEST(ConsoleOutput, WhoSeesWhat) {
  struct Case {
    const char* name;
    bool local, snoop;
    const char* sent;
    bool shownLocally;
  };
  const Case cases[] = {
      {"remote, snoop on", false, true, "hi\a", true},
      {"remote, snoop off", false, false, "hi\a", false},
      {"local mode", true, true, "", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ConsoleRig r;
    r.OpenLine();
    r.door.LocalMode = k.local;
    r.c.out.Snoop = k.snoop;
    PutText(r.c, {pc::kWhite, pc::kBlack}, "hi\a");
    EXPECT_EQ(r.Sent(), k.sent);
    EXPECT_EQ(r.Row(1).substr(0, 2), k.shownLocally ? "hi" : "  ");
    EXPECT_EQ(r.c.screen.ansi.bells, k.local ? 1 : 0)
        << "the bell rings locally only in local mode";
  }
}

TEST(ConsoleOutput, BytesSentBeforeTheLineOpensGoOutFirst) {
  ConsoleRig r;
  SetColour(r.c, {pc::kLightGrey, pc::kBlack});
  EXPECT_EQ(r.Sent(), "") << "nothing reaches a line that is not open";
  r.OpenLine();
  PutText(r.c, {pc::kLightGrey, pc::kBlack}, "x");
  // SetColour always sends; the text's own colour is compared with the last
  // one PutText sent, which SetColour does not change.
  EXPECT_EQ(r.Sent(), "\x1b[0;0;37;40m\x1b[0;0;37;40mx");
}

// Every wait of the console hands what was shown to the caller first, on
// the console that waits: a delay that reads no keys, one that watches the
// line, and a key wait.
TEST(ConsoleOutput, EveryWaitHandsTheShownTextOverFirst) {
  struct Case {
    const char* name;
    void (*wait)(ConsoleRig& r);
  };
  const Case cases[] = {
      {"delay", [](ConsoleRig& r) { ConsoleDelay(r.c, 1000); }},
      {"delay watching the line", [](ConsoleRig& r) { WaitDelay(r.c, 1000); }},
      {"key wait",
       [](ConsoleRig& r) {
         r.Caller(1000, "k");
         EXPECT_EQ(GetKey(r.c), 'k');
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ConsoleRig r;
    r.OpenLine();
    PutText(r.c, {pc::kLightGrey, pc::kBlack}, "shown");
    ASSERT_EQ(r.line.sent, "") << "the text waits in the transmit buffer";
    const int waits = r.waits;
    k.wait(r);
    EXPECT_GT(r.waits, waits);
    EXPECT_EQ(r.line.sent, "\x1b[0;0;37;40mshown");
    EXPECT_EQ(r.line.queued, "");
  }
}

TEST(ConsoleOutput, ClearScreenByGraphicsModeAndStatusBar) {
  struct Case {
    const char* name;
    Graphics graphics;
    bool statusBar;
    const char* sent;
  };
  const Case cases[] = {
      {"colour: the cursor goes home too", Graphics::kColour, false, "\x1b[2J\x1b[H"},
      {"ascii", Graphics::kAscii, false, "\f"},
      {"status bar shown", Graphics::kColour, true, "\x1b[2J\x1b[H"},
      {"status bar shown, ascii", Graphics::kAscii, true, "\f"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ConsoleRig r;
    r.OpenLine();
    r.door.GraphicsMode = k.graphics;
    FillStatusPages(r.c);
    r.door.StatusBar = k.statusBar;
    if (k.statusBar) DrawStatusBar(r.c);
    const std::string bar = r.Row(24);
    GotoRowCol(r.c, 10, 10);
    PutText(r.c, {pc::kWhite, pc::kBlack}, "text");
    r.ClearSent();
    ClearScreen(r.c);
    EXPECT_EQ(r.Sent(), k.sent);
    EXPECT_EQ(r.Row(10), std::string(80, ' '));
    EXPECT_EQ(r.c.screen.grid.row, 1);
    EXPECT_EQ(r.c.screen.grid.col, 1);
    if (k.statusBar) {
      EXPECT_EQ(r.Row(24), bar) << "the bar survives the clear";
    }
  }
}

TEST(ConsoleOutput, ClearInsideAFileLineClearsBetweenItsHalves) {
  ConsoleRig r;
  r.OpenLine();
  PutText(r.c, {pc::kWhite, pc::kBlack}, "old");
  r.ClearSent();
  PutFileLine(r.c, LineEnd::kCrLf, {pc::kWhite, pc::kBlack}, "ab\x1b[2jcd");
  EXPECT_EQ(r.Sent(), "ab\x1b[2J\x1b[H" + std::string(4, '\0') + "cd\r\n");
  EXPECT_EQ(r.Row(1).substr(0, 4), "cd  ") << "what came before the clear is gone";
}

TEST(ConsoleOutput, TextKeepsAboveTheStatusBar) {
  ConsoleRig r;
  r.OpenLine();
  FillStatusPages(r.c);
  r.door.StatusBar = true;
  DrawStatusBar(r.c);
  const std::string bar = r.Row(24);
  for (int i = 1; i <= 30; ++i) PutLine(r.c, {pc::kWhite, pc::kBlack}, "line " + std::to_string(i));
  EXPECT_EQ(r.Row(22).substr(0, 7), "line 30");
  EXPECT_EQ(r.Row(23), std::string(80, ' ')) << "the cursor waits on row 23";
  EXPECT_EQ(r.Row(1).substr(0, 7), "line 9 ");
  EXPECT_EQ(r.Row(24), bar);
  EXPECT_EQ(r.c.screen.grid.row, 23);
}

// --- keys ---

TEST(ConsoleKeys, CallerAndSysopKeysArriveInOrder) {
  ConsoleRig r;
  r.OpenLine();
  r.Caller(1000, "a");
  r.Sysop(2000, "b");
  r.Caller(3000, "c");
  EXPECT_EQ(GetKey(r.c), 'a');
  EXPECT_FALSE(r.c.in.LastKeyLocal);
  EXPECT_EQ(GetKey(r.c), 'b');
  EXPECT_TRUE(r.c.in.LastKeyLocal);
  EXPECT_EQ(GetKey(r.c), 'c');
  EXPECT_EQ(r.nowMs, 3000);
}

TEST(ConsoleKeys, AKeyFromEachSideInOneWaitIsNotLost) {
  ConsoleRig r;
  r.OpenLine();
  r.Sysop(500, "L");
  r.Caller(500, "R");
  const std::uint8_t first = WaitRawKey(r.c);
  const std::uint8_t second = WaitRawKey(r.c);
  EXPECT_EQ(std::string({static_cast<char>(first), static_cast<char>(second)}), "LR");
}

TEST(ConsoleKeys, StatusBarKeysOnTheSysopsKeyboard) {
  ConsoleRig r;
  r.OpenLine();
  r.door.UserName = "Jane Doe";
  r.door.BbsName = "LOTRIN TEST BBS";
  FillStatusPages(r.c);
  r.Sysop(100, "\x1bOQ");  // F2: page 2
  r.Caller(200, "x");
  EXPECT_EQ(GetKey(r.c), 'x') << "a status-bar key is no key for the game";
  EXPECT_TRUE(r.door.StatusBar);
  EXPECT_EQ(r.Row(24).substr(1, 27), "BBS Name:   Lotrin Test Bbs");
  EXPECT_EQ(r.AttrAt(24, 2), 0x70);
  r.Sysop(300, "\x1b[21~");  // F10: hidden
  r.Caller(400, "y");
  EXPECT_EQ(GetKey(r.c), 'y');
  EXPECT_FALSE(r.door.StatusBar);
  EXPECT_EQ(r.Row(24), std::string(80, ' '));
  EXPECT_EQ(r.Sent(), "") << "the caller never sees the bar";
}

TEST(ConsoleKeys, CtrlCOnTheSysopsKeyboardIsCtrlBreak) {
  ConsoleRig r;
  r.OpenLine();
  r.Sysop(100, "\x03");
  EXPECT_EQ(EndOf([&] { GetKey(r.c); }), 255);
}

TEST(ConsoleKeys, KeyFromASet) {
  ConsoleRig r;
  r.OpenLine();
  r.Caller(100, "xq1u");
  EXPECT_EQ(GetKeyIn(r.c, "UOS"), 'U') << "others ignored, lower case taken";
  r.Caller(200, "\r");
  EXPECT_EQ(GetKeyIn(r.c, "YN", 'Y'), 'Y') << "Enter as the default";
  r.Caller(300, "\rn");
  EXPECT_EQ(GetKeyIn(r.c, "YN"), 'N') << "Enter means nothing without a default";
}

TEST(ConsoleKeys, PromptKeyErasesItsPrompt) {
  ConsoleRig r;
  r.OpenLine();
  r.Caller(100, " ");
  PromptKey(r.c, "--MORE--", {pc::kLightMagenta, pc::kBlack});
  std::string erase;
  for (int i = 0; i < 8; ++i) erase += "\b \b";
  EXPECT_EQ(r.Sent(), "\x1b[0;1;35;40m--MORE--" + erase);
  EXPECT_EQ(r.Row(1).substr(0, 8), std::string(8, ' '));
}

TEST(ConsoleLineInput, EditingAndLimits) {
  struct Case {
    const char* name;
    InputKind kind;
    int maxLen;
    std::string keys;
    std::string result;
    std::string echo;  // what the caller is sent, colour aside
  };
  const Case cases[] = {
      {"plain", InputKind::kAny, 3, "12\r", "12", "12\r\n"},
      {"backspace and DEL", InputKind::kAny, 5, "ab\bc\x7f\r", "a", "ab\b \bc\b \b\r\n"},
      {"backspace on nothing", InputKind::kAny, 5, "\b\r", "", "\r\n"},
      {"full: a bell", InputKind::kAny, 3, "1234\r", "123", "123\a\r\n"},
      {"digits only", InputKind::kDigits, 5, "1a2-\r", "12", "12\r\n"},
      {"upper case", InputKind::kUpperCase, 5, "aB\r", "AB", "AB\r\n"},
      {"controls and high bytes ignored", InputKind::kAny, 5, "\x01x\x09\x80y\r", "xy", "xy\r\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ConsoleRig r;
    r.OpenLine();
    r.Caller(100, k.keys);
    EXPECT_EQ(InputLine(r.c, "", k.kind, k.maxLen), k.result);
    EXPECT_EQ(r.Sent(), k.echo);
  }
}

TEST(ConsoleLineInput, EchoCharacterHidesWhatIsTyped) {
  ConsoleRig r;
  r.OpenLine();
  r.Caller(100, "pw\r");
  EXPECT_EQ(InputLine(r.c, "*", InputKind::kAny, 8), "pw");
  EXPECT_EQ(r.Sent(), "**\r\n");
}

// --- the watchdog ---

TEST(ConsoleWatchdog, EveryMinuteCostsOneAndTheLastEndsTheRun) {
  ConsoleRig r;
  r.OpenLine();
  r.door.TimeLeft = 3;
  r.Caller(kMinute, "a");  // 10:18:05
  EXPECT_EQ(GetKey(r.c), 'a');
  EXPECT_EQ(r.door.TimeLeft, 2) << "10:18 has begun";
  EXPECT_EQ(EndOf([&] { GetKey(r.c); }), 2);
  EXPECT_EQ(r.door.TimeLeft, 0);
  EXPECT_EQ(r.Now().hour * 60 + r.Now().minute, 10 * 60 + 20);
}

TEST(ConsoleWatchdog, InactivityWarnsOnceThenDrops) {
  ConsoleRig r;
  r.OpenLine();
  r.door.TimeLeft = 100;
  const int code = EndOf([&] {
    for (;;) {
      GetKey(r.c);
    }
  });
  EXPECT_EQ(code, 3);
  // Five minute changes after 10:17:05 come at 10:18:00 ... 10:22:00; the
  // one-second pause after the three bells follows the last (each wait
  // ends 2 ms past its minute).
  EXPECT_EQ(r.Sent(), "\a\a\a\a");
  EXPECT_EQ(r.nowMs, (4 * 60 + 55) * 1000 + 2 + 1000);
  EXPECT_EQ(r.door.TimeLeft, 95);
}

TEST(ConsoleWatchdog, NoInactivityDropInLocalMode) {
  ConsoleRig r;
  r.door.LocalMode = true;
  r.door.TimeLeft = 30;
  r.Sysop(20 * kMinute, "k");
  EXPECT_EQ(GetKey(r.c), 'k');
  EXPECT_EQ(r.door.TimeLeft, 10);
}

TEST(ConsoleWatchdog, CarrierLossEndsEveryWait) {
  struct Case {
    const char* name;
    void (*run)(Console&);
  };
  const Case cases[] = {
      {"GetKey", [](Console& c) { GetKey(c); }},
      {"InputLine", [](Console& c) { InputLine(c, "", InputKind::kAny, 5); }},
      {"PromptKey",
       [](Console& c) {
         PromptKey(c, "pause", {pc::kLightGrey, pc::kBlack});
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ConsoleRig r;
    r.OpenLine();
    r.HangUp(1500);
    EXPECT_EQ(EndOf([&] { k.run(r.c); }), 1);
    EXPECT_EQ(r.nowMs, 1500);
  }
}

// A delay reads no key but watches the caller: a hang-up ends the run when
// it happens, not when the delay would have ended; in local mode there is
// no line to watch.
TEST(ConsoleWatchdog, DelaysWatchTheLine) {
  struct Case {
    const char* name;
    bool local;
    std::int64_t hangUpAt;  // -1: never
    int exitCode;           // -1: the delay ran out
    std::int64_t endedAt;
  } cases[] = {
      {"HangUpEndsIt", false, 500, 1, 500},
      {"HangUpNearTheEnd", false, 2990, 1, 2990},
      {"CallerStays", false, -1, -1, 3000},
      {"LocalMode", true, 500, -1, 3000},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ConsoleRig r;
    r.OpenLine();
    r.door.LocalMode = k.local;
    r.Caller(100, "abc");
    if (k.hangUpAt >= 0) r.HangUp(k.hangUpAt);
    EXPECT_EQ(EndOf([&] { WaitDelay(r.c, 3000); }), k.exitCode);
    EXPECT_EQ(r.nowMs, k.endedAt);
    if (k.exitCode < 0) {
      EXPECT_EQ(r.line.keys.size(), 3u) << "keys wait for later";
    }
  }
}

// While the line's ends are held, a caller who hangs up (or a line that
// takes nothing) ends no wait and no output: a delay is cut short, what is
// sent afterwards is dropped, and the end comes at the release. A key wait
// cannot wait on a line that has ended: it ends the run at once.
TEST(ConsoleWatchdog, HeldLineEndsComeAtTheRelease) {
  struct Case {
    const char* name;
    std::int64_t hangUpAt;  // -1: never
    bool stalled;           // the caller takes nothing
    std::int64_t delayEndsAt;
    int endsWith;  // at the release; -1: the run goes on
  } cases[] = {
      {"HangUpCutsTheDelay", 500, false, 500, 1},
      {"HangUpAtOnce", 0, false, 0, 1},
      {"CallerStays", -1, false, 3000, -1},
      {"LineTakesNothing", -1, true, 0, 7},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ConsoleRig r;
    r.OpenLine();
    r.c.out.Snoop = true;
    r.line.stalled = k.stalled;
    if (k.hangUpAt >= 0) r.HangUp(k.hangUpAt);
    HoldLineEnds(r.c);
    PutText(r.c, {pc::kLightGrey, pc::kBlack}, "before ");
    EXPECT_EQ(EndOf([&] { FossilFlush(r.c); }), -1);
    EXPECT_EQ(EndOf([&] { WaitDelay(r.c, 3000); }), -1);
    EXPECT_EQ(r.nowMs, k.delayEndsAt);
    const std::string sent = r.Sent();
    EXPECT_EQ(EndOf([&] { PutLine(r.c, {pc::kLightGrey, pc::kBlack}, "after"); }), -1);
    EXPECT_EQ(r.Sent() == sent, k.endsWith > 0) << "nothing more reaches a line that has ended";
    EXPECT_EQ(r.Row(1).substr(0, 12), "before after") << "the sysop sees it all";
    EXPECT_EQ(EndOf([&] { ReleaseLineEnds(r.c); }), k.endsWith);
  }
  ConsoleRig r;
  r.OpenLine();
  r.HangUp(100);
  HoldLineEnds(r.c);
  WaitDelay(r.c, 3000);
  EXPECT_EQ(EndOf([&] { GetKey(r.c); }), 1);
}

// The last minute running out while the ends are held (the settlement
// under way) does not cut the work short: the run goes on past the release.
TEST(ConsoleWatchdog, TheLastMinuteDoesNotCutHeldWorkShort) {
  ConsoleRig r;
  r.OpenLine();
  r.door.TimeLeft = 1;
  HoldLineEnds(r.c);
  r.nowMs += kMinute;
  EXPECT_EQ(EndOf([&] { PutLine(r.c, {pc::kLightGrey, pc::kBlack}, "settling"); }), -1);
  EXPECT_EQ(r.door.TimeLeft, 0);
  EXPECT_EQ(EndOf([&] { PutLine(r.c, {pc::kLightGrey, pc::kBlack}, "settled"); }), -1);
  EXPECT_EQ(EndOf([&] { ReleaseLineEnds(r.c); }), -1);
  EXPECT_NE(r.Sent().find("settled"), std::string::npos);
}

TEST(ConsoleWatchdog, ACallerWhoTakesNothingIsACtsTimeout) {
  ConsoleRig r;
  r.OpenLine();
  r.line.stalled = true;
  PutText(r.c, {pc::kWhite, pc::kBlack}, "waiting");
  EXPECT_EQ(EndOf([&] { GetKey(r.c); }), 7);
}

// The watchdog looks at the clock around an output, not inside it: a caller
// slow enough that the last minute runs out while a display-file line goes
// out gets the whole line, its clear included, and then the run ends.
TEST(ConsoleWatchdog, ADisplayFileLineGoesOutWholeBeforeTheTimeLimitEndsTheRun) {
  ConsoleRig r;
  r.OpenLine();
  r.door.TimeLeft = 1;
  const std::string full(plat::kLineQueueSize, 'x');
  PutText(r.c, {pc::kWhite, pc::kBlack}, full);  // the transmit buffer is full
  ASSERT_EQ(r.Sent().size(), full.size());
  r.line.flushMs = kMinute;  // the caller takes a minute to take it
  EXPECT_EQ(EndOf([&] {
              PutFileLine(r.c, LineEnd::kCrLf, {pc::kWhite, pc::kBlack}, "ab\x1b[2Jcd");
            }),
            2);
  EXPECT_EQ(r.Sent().substr(full.size()), "ab\x1b[2J\x1b[H" + std::string(4, '\0') + "cd\r\n");
  EXPECT_EQ(r.Row(1).substr(0, 3), "cd ");
  EXPECT_EQ(r.door.TimeLeft, 0);
}

// The minutes change outside the console (the write-back, a sysop's two
// minutes): the bar is marked and shows them at the watchdog's next look, or
// in the next frame for the sysop when no look comes first; a hidden bar
// stays hidden.
TEST(ConsoleWatchdog, AMarkedBarIsDrawnAtTheNextLookOrFrame) {
  struct Case {
    const char* name;
    bool shown;
    void (*next)(Console&);
  };
  const Case cases[] = {
      {"output", true,
       [](Console& c) {
         PutText(c, {pc::kWhite, pc::kBlack}, "x");
       }},
      {"key wait", true, [](Console& c) { GetKey(c); }},
      {"frame", true, [](Console& c) { LocalFlush(c); }},
      {"hidden", false,
       [](Console& c) {
         PutText(c, {pc::kWhite, pc::kBlack}, "x");
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ConsoleRig r;
    r.OpenLine();
    FillStatusPages(r.c);
    SelectStatusPage(r.c, k.shown ? 1 : 10);
    r.door.TimeLeft = 62;
    MarkStatusBarChanged(r.c);
    r.Caller(100, "k");
    k.next(r.c);
    EXPECT_EQ(r.Row(25).find("Time : 62 Min") != std::string::npos, k.shown) << r.Row(25);
    if (!k.shown) {
      EXPECT_EQ(r.Row(25), std::string(80, ' '));
    }
  }
}

TEST(ConsoleWatchdog, StatusBarClockRedrawsInItsFiveSecondSlot) {
  ConsoleRig r;
  r.OpenLine();
  r.door.StartDate = "12-20-26";
  r.door.StartTime = "10:17:05";
  FillStatusPages(r.c);
  SelectStatusPage(r.c, 3);
  EXPECT_NE(r.Row(24).find("Current Time : 10:17"), std::string::npos) << r.Row(24);
  EXPECT_NE(r.Row(24).find("60 Min"), std::string::npos) << r.Row(24);
  r.Caller(56 * 1000, "k");  // 10:18:01, no key in between
  const int waitsBefore = r.waits;
  EXPECT_EQ(GetKey(r.c), 'k');
  EXPECT_NE(r.Row(24).find("Current Time : 10:18"), std::string::npos) << r.Row(24);
  EXPECT_NE(r.Row(24).find("59 Min"), std::string::npos) << r.Row(24);
  EXPECT_GE(r.waits - waitsBefore, 11) << "a wait ends at every 5-second slot while the bar shows";
}

TEST(ConsoleLine, HangupFileForTheBbs) {
  const fixtures::ScratchDir scratch("console_node_", "/tmp");
  ASSERT_TRUE(scratch.Made());
  const std::string dir = scratch.Path();
  const std::string plainFile = dir + "/node.ini";
  { std::ofstream(plainFile) << "x"; }
  struct Case {
    const char* name;
    std::string node;
    std::string want;
  };
  const Case cases[] = {
      {"directory", dir, dir + "/hangup.now"},
      {"directory with a slash", dir + "/", dir + "/hangup.now"},
      {"a file, not a directory", plainFile, ""},
      {"missing directory", dir + "/gone", ""},
      {"empty", "", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(HangupFileFor(k.node.c_str()), k.want);
  }
  EXPECT_EQ(HangupFileFor(nullptr), "");
}

}  // namespace
}  // namespace lotrin
