// A remote caller on every kind of line a Linux BBS hands a native door.
// The caller's screen is read back through a terminal emulator; the clock is
// frozen at 2026-12-20 10:17:05, so the first turns roll 1+3, 1+4, 3+1.
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "door_fixture.h"

namespace lotrin::e2e {
namespace {

using RemoteTest = RemoteDoorTest;

struct LineCase {
  const char* name;
  LineSetup line;
  const char* suffix;
};

class EveryLine : public RemoteTest, public ::testing::WithParamInterface<LineCase> {};

// A whole winning game on each kind of line: the caller sees the game, the
// caller's keys play it, and the time goes back to the BBS.
TEST_P(EveryLine, WholeGame) {
  RemoteOptions opt;
  opt.line = GetParam().line;
  opt.suffix = GetParam().suffix;
  ASSERT_NE(StartLine(opt), nullptr);
  ASSERT_TRUE(AtMenu()) << Dump(door);
  EXPECT_NE(Row(door, 1).find("╔══════════╗"), std::string::npos) << Dump(door);
  EXPECT_NE(Row(door, 5).find("╥  ╥╓╖"), std::string::npos) << Dump(door);
  EXPECT_NE(Row(door, 2).find("■ ■ ■ Lotrin ■ ■ ■"), std::string::npos) << Dump(door);
  ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
  EXPECT_NE(Row(door, 20).find("   ■   "), std::string::npos) << "left die shows 1: " << Dump(door);
  EXPECT_EQ(Quit(), 0) << Dump(door);
  EXPECT_NE(Screen(door).find("Your winnings are: 10 minutes"), std::string::npos) << Dump(door);
  EXPECT_NE(Screen(door).find("Returning to LOTRIN TEST BBS"), std::string::npos);
  ExpectBbsTime(70, 5, "70");
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), "Jane Doe:1\r\n");
}

INSTANTIATE_TEST_SUITE_P(Lines, EveryLine,
                         ::testing::Values(LineCase{"StdioPty", LineSetup::kPty, ""},
                                           LineCase{"StdioSocketPair", LineSetup::kSocketPair, ""},
                                           LineCase{"StdioPipes", LineSetup::kPipes, ""},
                                           LineCase{"TcpFd", LineSetup::kTcp, ""},
                                           LineCase{"DevicePty", LineSetup::kDevicePty, ""},
                                           LineCase{"TcpTelnet", LineSetup::kTcp, ",telnet"},
                                           LineCase{"PtyUtf8", LineSetup::kPty, ",utf8"},
                                           LineCase{"TcpTelnetUtf8", LineSetup::kTcp,
                                                    ",telnet,utf8"}),
                         [](const auto& test) { return std::string(test.param.name); });

// The caller's pty comes in cooked mode, is raw while the door runs, and is
// cooked again afterwards.
TEST_F(RemoteTest, PtyModesRawWhileRunningRestoredAfter) {
  RemoteOptions opt;
  ASSERT_NE(StartLine(opt), nullptr);
  ASSERT_TRUE(AtMenu()) << Dump(door);
  termios t{};
  ASSERT_EQ(tcgetattr(door->master, &t), 0);
  EXPECT_FALSE(t.c_lflag & ICANON);
  EXPECT_FALSE(t.c_lflag & ECHO);
  EXPECT_FALSE(t.c_lflag & ISIG);
  EXPECT_EQ(Quit(), 0);
  ASSERT_EQ(tcgetattr(door->master, &t), 0);
  EXPECT_TRUE(t.c_lflag & ICANON);
  EXPECT_TRUE(t.c_lflag & ECHO);
  EXPECT_TRUE(t.c_lflag & ISIG);
}

// On a serial port the kit selects the hardware handshake, unless OUTBUFF
// says the line is buffered.
struct FlowCase {
  const char* name;
  bool outbuff;
};
class SerialPortFlowControl : public RemoteTest, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(SerialPortFlowControl, SetWhileRunningClearedAfter) {
  const bool outbuff = GetParam().outbuff;
  RemoteOptions opt;
  opt.line = LineSetup::kDevicePty;
  EnvList env;
  if (outbuff) env.push_back({"OUTBUFF", "on"});
  ASSERT_NE(StartLine(opt, {"2", "60", "20"}, env), nullptr);
  ASSERT_TRUE(AtMenu()) << Dump(door);
  termios t{};
  ASSERT_EQ(tcgetattr(door->master, &t), 0);
  EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, !outbuff) << "OUTBUFF " << outbuff;
  EXPECT_EQ(Quit(), 0);
  ASSERT_EQ(tcgetattr(door->master, &t), 0);
  EXPECT_EQ(t.c_cflag & CRTSCTS, 0u) << "restored";
}

INSTANTIATE_TEST_SUITE_P(Lines, SerialPortFlowControl,
                         ::testing::Values(FlowCase{"HardwareHandshake", false},
                                           FlowCase{"BufferedLine", true}),
                         ByName());

// A UTF-8 caller sees the same screen as a code page 437 caller.
TEST_F(RemoteTest, Utf8CallerSeesTheSameScreen) {
  std::string screens[2];
  for (int i = 0; i < 2; ++i) {
    RemoteOptions opt;
    opt.suffix = i == 0 ? "" : ",utf8";
    ASSERT_NE(StartLine(opt), nullptr);
    ASSERT_TRUE(AtMenu()) << Dump(door);
    ASSERT_TRUE(Turn("5", 'u'));
    screens[i] = Screen(door);
    EXPECT_EQ(Quit(), 0);
    CloseRemote(remote);
    door = nullptr;
    WriteDrop();
    ASSERT_EQ(::unlink(DoorFile("Lotrin.TRN").c_str()), 0);
  }
  std::vector<std::string> a = Lines(screens[0] + "\n"), b = Lines(screens[1] + "\n");
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << "row " << i + 1;
  EXPECT_NE(screens[1].find("Paying 10 Coins"), std::string::npos);
}

// Telnet: the caller's commands never reach the door's keys, and a 255 byte
// of a title screen goes out doubled and arrives as one 255.
TEST_F(RemoteTest, TelnetCommandsAndDoubled255) {
  std::string title = ReadFile(DoorFile("Lotrin.ANS"));
  ASSERT_EQ(title[title.find("Wager") + 5], ' ');
  title[title.find("Wager") + 5] = '\xFF';  // a blank becomes code page 437's other blank
  WriteFile(DoorFile("Lotrin.ANS"), title);
  RemoteOptions opt;
  opt.line = LineSetup::kTcp;
  opt.suffix = ",telnet";
  ASSERT_NE(StartLine(opt), nullptr);
  ASSERT_TRUE(AtMenu()) << Dump(door);
  EXPECT_NE(door->raw.find("Wager\xFF\xFF"), std::string::npos) << "255 doubled on the wire";
  EXPECT_NE(Row(door, 2).find("Wager\u00A0"), std::string::npos) << Dump(door);
  ASSERT_TRUE(Send(door, "p") && WaitText(door, "Enter number of coins"));
  std::size_t mark = door->raw.size();
  // WILL ECHO, DO SUPPRESS-GO-AHEAD, a terminal-type sub-negotiation, NOP,
  // then the stake.
  ASSERT_TRUE(Send(
      door,
      std::string("\xFF\xFB\x01\xFF\xFD\x03\xFF\xFA\x18\x00VT100\xFF\xF0\xFF\xF1", 19) + "5\r"));
  ASSERT_TRUE(WaitText(door, "Betting on")) << Dump(door);
  std::string echo = door->raw.substr(mark);
  // The door refuses the client's offer to echo (it echoes itself) and takes
  // the go-ahead suppression it asked for without a word; then the stake.
  EXPECT_EQ(echo.substr(0, 6),
            "\xFF\xFE\x01"
            "5\r\n")
      << "only the stake was typed";
  ASSERT_TRUE(Send(door, "u"));
  ASSERT_TRUE(WaitText(door, "Paying 10 Coins"));
  ASSERT_TRUE(AtMenu());
  EXPECT_EQ(Quit(), 0);
  ExpectBbsTime(70, 5, "70");
}

struct Hangup {
  const char* name;
  LineSetup line;
  int how;  // 0 close the caller's end, 1 reset (TCP), 2 SIGHUP, 3 SIGTERM
};

class CarrierLoss : public RemoteTest, public ::testing::WithParamInterface<Hangup> {
 protected:
  // Ends the call the chosen way and expects the door gone within 2 s, with
  // its log line and no settlement.
  void HangUpAndCheck() {
    const Hangup& h = GetParam();
    auto t0 = std::chrono::steady_clock::now();
    if (h.how == 0) HangUpCaller(door);
    if (h.how == 1) {
      linger l{1, 0};  // close with a reset
      setsockopt(door->master, SOL_SOCKET, SO_LINGER, &l, sizeof l);
      HangUpCaller(door);
    }
    if (h.how == 2) Signal(door, SIGHUP);
    if (h.how == 3) Signal(door, SIGTERM);
    EXPECT_EQ(WaitExit(door, 10000), 1) << Dump(door);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - t0);
    // The exit path itself waits 1 s after logging; a door that missed the
    // hang-up would wait for its next minute (55 s here) or a 5-second
    // time-out. The rest is room for a busy machine.
    EXPECT_LT(ms.count(), 4000) << "the exit path itself waits 1 s after logging";
    std::vector<std::string> err = Lines(ReadFile(DoorFile("LT_01.ERR")));
    ASSERT_GE(err.size(), 3u);
    EXPECT_EQ(err[2], " ! 12-20-26  10:17:05   Carrier Lost");
    ExpectBbsTime(60, 15, "60");
    EXPECT_FALSE(Exists(DoorFile("Lotrin.TRN")));
    EXPECT_FALSE(Exists(DoorFile("LT_01.LOG")));
  }
  void Begin() {
    RemoteOptions opt;
    opt.line = GetParam().line;
    ASSERT_NE(StartLine(opt), nullptr);
    ASSERT_TRUE(AtMenu()) << Dump(door);
  }
};

TEST_P(CarrierLoss, AtTheMenu) {
  Begin();
  HangUpAndCheck();
}

TEST_P(CarrierLoss, InTheStakePrompt) {
  Begin();
  ASSERT_TRUE(Turn("5", 'u'));  // a won turn is forgotten too
  ASSERT_TRUE(Send(door, "p") && WaitText(door, "Enter number of coins"));
  ASSERT_TRUE(Send(door, "4"));
  HangUpAndCheck();
}

TEST_P(CarrierLoss, InsideAPause) {
  Begin();
  ASSERT_TRUE(Send(door, "h") && WaitText(door, "---PAUSED---"));
  HangUpAndCheck();
}

INSTANTIATE_TEST_SUITE_P(Lines, CarrierLoss,
                         ::testing::Values(Hangup{"PtyClosed", LineSetup::kPty, 0},
                                           Hangup{"SocketEof", LineSetup::kSocketPair, 0},
                                           Hangup{"PipesClosed", LineSetup::kPipes, 0},
                                           Hangup{"TcpEof", LineSetup::kTcp, 0},
                                           Hangup{"TcpReset", LineSetup::kTcp, 1},
                                           Hangup{"DeviceClosed", LineSetup::kDevicePty, 0},
                                           Hangup{"Sighup", LineSetup::kSocketPair, 2},
                                           Hangup{"Sigterm", LineSetup::kPty, 3}),
                         [](const auto& test) { return std::string(test.param.name); });

// A caller who stops reading blocks the door's output; hanging up then still
// ends the door at once.
TEST_F(RemoteTest, HangupWhileOutputIsBlocked) {
  RemoteOptions opt;
  opt.line = LineSetup::kPipes;
  opt.smallBuffers = true;
  ASSERT_NE(StartLine(opt), nullptr);
  ASSERT_TRUE(AtMenu()) << Dump(door);
  // A redraw overfills the one-page pipe; the caller reads nothing more.
  ASSERT_TRUE(Send(door, "r"));
  int queued = 0;
  for (int i = 0; i < 500 && queued < 4096; ++i) {
    ::usleep(20 * 1000);
    ASSERT_EQ(ioctl(door->master, FIONREAD, &queued), 0);
  }
  ASSERT_EQ(queued, 4096) << "the door's output is blocked";
  ASSERT_FALSE(HasExited(door));
  const EndAfterHangUp end = HangUpAndWaitExit(door);
  EXPECT_EQ(end.status, 1);
  EXPECT_LT(end.ms, 4000) << "1 s of it is the exit path's pause; not the 5 s write time-out";
  ExpectBbsTime(60, 15, "60");
}

// The door's own time-outs on a remote line, with the clock sped up so that
// its minutes pass in seconds. A caller who stops reading for a minute gets
// the transmit time-out: reading nothing at all, the title screen cannot be
// sent. A caller who types nothing is warned with one bell at the fourth
// minute boundary and dropped with three at the fifth (exit code 3).
struct IdleCase {
  const char* name;
  double speed;  // 60: a minute in a second
  LineSetup line;
  bool smallBuffers;
  bool atMenu;         // the caller reads up to the menu, then types nothing
  int exitCode;        // 7 CTS time-out, 3 inactivity
  bool timed;          // the log's stamp is the fifth minute boundary of the caller's idling
  const char* logged;  // the log line from column 22 on
};
class IdleCaller : public RemoteTest, public ::testing::WithParamInterface<IdleCase> {};

// Seconds of the day of an "HH:MM:SS" text.
int DaySeconds(const std::string& hms) {
  return std::stoi(hms.substr(0, 2)) * 3600 + std::stoi(hms.substr(3, 2)) * 60 +
         std::stoi(hms.substr(6, 2));
}

TEST_P(IdleCaller, TimesOut) {
  const IdleCase& c = GetParam();
  clock.frozen = false;
  clock.speed = c.speed;
  RemoteOptions opt;
  opt.line = c.line;
  opt.smallBuffers = c.smallBuffers;
  const auto started = std::chrono::steady_clock::now();
  ASSERT_NE(StartLine(opt), nullptr);
  int latestAtMenu = 0;  // the latest the door's clock can read when the menu is seen
  if (c.atMenu) {
    ASSERT_TRUE(AtMenu(20000)) << Dump(door);
    // The door's clock starts with its process, after `started`, and runs
    // at c.speed: a busy machine may bring the menu later by the door's
    // clock, never earlier.
    const double realSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    latestAtMenu = DaySeconds(clock.start.substr(11)) + static_cast<int>(c.speed * realSeconds);
    EXPECT_EQ(WaitExit(door, 60000), c.exitCode) << Dump(door);
    std::size_t menu = door->raw.rfind("\x1b[21;48;H");
    ASSERT_NE(menu, std::string::npos);
    std::string after = door->raw.substr(menu);
    EXPECT_EQ(std::count(after.begin(), after.end(), '\a'), 4) << "one bell, then three";
    EXPECT_NE(after.find("\a\a\a"), std::string::npos);
  } else {
    EXPECT_EQ(WaitExitQuiet(door, 20000), c.exitCode);
  }
  std::vector<std::string> err = Lines(ReadFile(DoorFile("LT_01.ERR")));
  ASSERT_GE(err.size(), 3u);
  if (c.timed) {
    // Idle from the menu on: one bell at the fourth minute boundary, three
    // at the fifth, then a second's pause, then the log line. The menu's
    // wait began in the start's minute (10:17) or, on a busy machine, by
    // the minute of latestAtMenu; the log line has the minute after five
    // more, counted from the one or the other.
    ASSERT_GE(err[2].size(), 21u);
    EXPECT_EQ(err[2].substr(0, 13), " ! 12-20-26  ");
    const int stamp = DaySeconds(err[2].substr(13, 8));
    const int firstMinute = DaySeconds(clock.start.substr(11)) / 60 * 60;
    const int lastMinute = latestAtMenu / 60 * 60;
    EXPECT_GE(stamp, firstMinute + 5 * 60 + 1) << err[2] << ": dropped before five minutes";
    EXPECT_LT(stamp, lastMinute + 6 * 60) << err[2] << ": dropped after more than five minutes"
                                          << " (the menu was seen by " << latestAtMenu << " s)";
  }
  EXPECT_EQ(err[2].substr(21), c.logged);
  ExpectBbsTime(60, 15, "60");
}

INSTANTIATE_TEST_SUITE_P(Lines, IdleCaller,
                         ::testing::Values(IdleCase{"StopsReading", 60, LineSetup::kPipes, true,
                                                    false, 7, false, "   CTS Timeout"},
                                           // Ten times: six seconds of a minute for the
                                           // bells, the pause and the log line.
                                           IdleCase{"TypesNothing", 10, LineSetup::kSocketPair,
                                                    false, true, 3, true,
                                                    "   User Inactivity Timeout"}),
                         ByName());

// In local mode nobody is dropped for idling.
TEST_F(RemoteTest, NoInactivityDropInLocalMode) {
  dorinfo.port = "COM0";
  WriteDrop();
  clock.frozen = false;
  clock.speed = 60;
  Start();
  ASSERT_TRUE(AtMenu()) << Dump(door);
  Pump(door, 8000);  // eight minutes of the door's clock
  ASSERT_FALSE(HasExited(door)) << Dump(door);
  EXPECT_EQ(Quit(), 0);
}

// Nothing the caller sends is ever a local key: the sysop's keys typed on the
// caller's side do nothing but what ordinary keys do. The sysop's own pty
// shows the local screen and its keys are local keys.
struct SysopCase {
  const char* name;
  LineSetup line;
  bool sysopTty;
};
class CallerCannotActAsTheSysop : public RemoteTest,
                                  public ::testing::WithParamInterface<SysopCase> {};

TEST_P(CallerCannotActAsTheSysop, SysopKeysAreOrdinaryKeys) {
  // clang-format off
  const std::string sysopKeys[] = {
      "\x1b" "c",
      "\x1b" "j",
      "\x1b" "t",
      "\x1b" "d",
      "\x1b" "h",
      "\x1b[A",
      "\x1b[B",
      "\x1bOP",
      "\x1bOR",
      "\x1b[15~",
      "\x1b[21~",
      "\x03",
  };
  // clang-format on
  const SysopCase& setup = GetParam();
  RemoteOptions opt;
  opt.line = setup.line;
  opt.sysopTty = setup.sysopTty;
  ASSERT_NE(StartLine(opt), nullptr);
  ASSERT_TRUE(AtMenu()) << Dump(door);
  if (setup.sysopTty) {
    ASSERT_TRUE(WaitText(remote.sysop, "Player: Jane Doe"))
        << "the sysop's screen: " << Dump(remote.sysop);
  }
  ASSERT_TRUE(Send(door, "p") && WaitText(door, "Enter number of coins"));
  for (const std::string& k : sysopKeys) ASSERT_TRUE(SendSlow(door, k, 80));
  ASSERT_TRUE(Send(door, "\b\b\b5\r") && WaitText(door, "Betting on")) << Dump(door);
  ASSERT_TRUE(Send(door, "u") && WaitText(door, "Paying 10 Coins")) << Dump(door);
  ASSERT_TRUE(AtMenu());
  if (setup.sysopTty) {
    Pump(remote.sysop, 300);
    EXPECT_EQ(Row(remote.sysop, 24), std::string(80, ' '))
        << "no status bar from the caller's F-keys";
    // The sysop's F3 is a local key: the status bar shows, with Snoop still on.
    ASSERT_TRUE(Send(remote.sysop, "\x1b[13~"));
    EXPECT_TRUE(WaitText(remote.sysop, "[Snoop ON]")) << Dump(remote.sysop);
  }
  EXPECT_EQ(Quit(), 0);
  ExpectBbsTime(70, 5, "70");
  ASSERT_EQ(::unlink(DoorFile("Lotrin.TRN").c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CallerCannotActAsTheSysop,
    ::testing::Values(SysopCase{"PtyWithSysopConsole", LineSetup::kPty, true},
                      SysopCase{"SocketPairWithSysopConsole", LineSetup::kSocketPair, true},
                      SysopCase{"TcpWithSysopConsole", LineSetup::kTcp, true},
                      SysopCase{"DevicePtyWithSysopConsole", LineSetup::kDevicePty, true},
                      SysopCase{"PtyWithoutSysopConsole", LineSetup::kPty, false}),
    ByName());

// Sysop-only text never reaches the caller, even when standard input,
// output and error are all the caller's pty.
TEST_F(RemoteTest, SysopOnlyTextNeverReachesTheCaller) {
  RemoteOptions opt;  // stdin, stdout and stderr on the caller's pty
  ASSERT_NE(StartLine(opt), nullptr);
  ASSERT_TRUE(AtMenu()) << Dump(door);
  ASSERT_TRUE(Turn("5", 'u'));
  EXPECT_EQ(Quit(), 0);
  for (const char* text :
       {"\xFE Coin Value", "\xFE Max Winable", "\xFE Time banking", "Old Elapsed", "New TmLimit"}) {
    EXPECT_EQ(door->raw.find(text), std::string::npos) << text;
  }
  CloseRemote(remote);
  WriteDrop();
  ASSERT_NE(StartLine(opt), nullptr);
  ASSERT_TRUE(AtMenu()) << Dump(door);
  Signal(door, SIGTERM);
  EXPECT_EQ(WaitExit(door), 1);
  EXPECT_EQ(door->raw.find("Carrier Lost"), std::string::npos);
  EXPECT_NE(ReadFile(DoorFile("LT_01.ERR")).find("Carrier Lost"), std::string::npos);
}

// An endpoint that cannot be used: the sysop is told (with a bell), the
// caller is sent nothing, and the door ends normally.
struct EndpointCase {
  const char* name;
  const char* endpoint;  // "" for a regular file in the node
};
class FossilNotInstalled : public RemoteTest, public ::testing::WithParamInterface<EndpointCase> {};

TEST_P(FossilNotInstalled, SysopIsToldCallerSentNothing) {
  std::string endpoint = GetParam().endpoint;
  if (endpoint.empty()) {
    endpoint = node.root + "/plain-file";
    WriteFile(endpoint, "x");
  }
  RemoteOptions opt;
  opt.line = LineSetup::kSocketPair;
  ASSERT_NE(StartLine(opt, {"2", "60", "20"}, {{"FOSSIL_COM1", endpoint}}), nullptr);
  EXPECT_EQ(WaitExit(door), 0) << endpoint;
  EXPECT_NE(ReadFile(remote.stderrFile).find("\aFossil not installed\r\n"), std::string::npos)
      << endpoint << ": " << ReadFile(remote.stderrFile);
  EXPECT_EQ(door->raw, "") << endpoint;
  ExpectBbsTime(60, 15, "60");
  EXPECT_FALSE(Exists(DoorFile("LT_01.ERR")));
}

INSTANTIATE_TEST_SUITE_P(Lines, FossilNotInstalled,
                         ::testing::Values(EndpointCase{"MissingDevice", "/nonexistent/ttyS9"},
                                           EndpointCase{"ClosedDescriptor", "fd:9"},
                                           EndpointCase{"StandardError", "fd:2"},
                                           EndpointCase{"RegularFile", ""}),
                         ByName());

}  // namespace
}  // namespace lotrin::e2e
