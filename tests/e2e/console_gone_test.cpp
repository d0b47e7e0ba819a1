// A sysop's console that goes away or stops reading. In local mode the
// sysop is the caller: a keyboard at end of file ends the door as a lost
// carrier does. With a remote caller the game goes on without the console,
// and without spending the processor on a dead descriptor. A console that
// nobody reads any more holds nothing: the game goes on, every end ends the
// door at once, and read again the console shows the screen as it is then.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "door_fixture.h"

namespace lotrin::e2e {
namespace {

using Ms = std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

// Processor time (user and system, in clock ticks) the process has used so
// far; -1 when it cannot be read.
long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = stat.rfind(')');  // the program's name may hold blanks
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string f;
  long utime = -1, stime = -1;
  // Fields 3 to 13, then utime (14) and stime (15).
  for (int i = 3; i <= 13 && (fields >> f); ++i) {
  }
  if (!(fields >> utime >> stime)) return -1;
  return utime + stime;
}

struct PipedCase {
  const char* name;
  std::string keys;  // typed on the sysop's keyboard before it ends
  const char* seen;  // what the keys bring on the screen before the end
};

class LocalKeyboardEnds : public DoorTest, public ::testing::WithParamInterface<PipedCase> {
 protected:
  void TearDown() override {
    if (keys >= 0) ::close(keys);
    DoorTest::TearDown();
  }
  int keys = -1;  // the write end of the door's standard input
};

// Standard input is a pipe (the screen stays on the pty): the keys in it
// are played, then its end is the caller gone.
TEST_P(LocalKeyboardEnds, LikeALostCarrier) {
  const PipedCase& c = GetParam();
  int p[2];
  ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
  keys = p[1];
  const int readEnd = fcntl(p[0], F_DUPFD, 50);  // inherited by the door, without close-on-exec
  ::close(p[0]);
  ASSERT_GE(readEnd, 50);
  const std::string script = "exec \"$0\" \"$@\" 0</proc/self/fd/" + std::to_string(readEnd);
  door = StartDoor(node, {"-c", script, node.doorDir + "lotrin", "2", "60", "20"}, clock, {},
                   "/bin/sh");
  ::close(readEnd);
  ASSERT_NE(door, nullptr);
  if (!c.keys.empty()) {
    ASSERT_TRUE(AtMenu()) << Dump(door);
    ASSERT_EQ(::write(keys, c.keys.data(), c.keys.size()), static_cast<ssize_t>(c.keys.size()));
    ASSERT_TRUE(WaitText(door, c.seen)) << Dump(door);
  }
  const auto closed = SteadyClock::now();
  ::close(keys);
  keys = -1;
  EXPECT_EQ(WaitExit(door, 20000), 1) << Dump(door);
  const auto ms = std::chrono::duration_cast<Ms>(SteadyClock::now() - closed).count();
  // The exit path waits 1 s after logging; the rest is room for a busy machine.
  EXPECT_LT(ms, c.keys.empty() ? 8000 : 4000);
  std::vector<std::string> err = Lines(ReadFile(DoorFile("LT_01.ERR")));
  ASSERT_GE(err.size(), 3u);
  EXPECT_EQ(err[2], " ! 12-20-26  10:17:05   Carrier Lost");
  ExpectBbsTime(60, 15, "60");
  EXPECT_FALSE(Exists(DoorFile("Lotrin.TRN")));
  EXPECT_FALSE(Exists(DoorFile("LT_01.LOG")));
}

INSTANTIATE_TEST_SUITE_P(Pipe, LocalKeyboardEnds,
                         ::testing::Values(PipedCase{"ClosedAtOnce", "", ""},
                                           // The stake is placed; the bet is never typed.
                                           PipedCase{"AfterSomeKeys", "p5\r", "Betting on"}),
                         ByName());

// A console on a pty of its own (SYSOP_TTY) whose other end closes while a
// remote caller plays: the caller's game goes on and settles, and the door
// waits idle meanwhile.
TEST_F(RemoteDoorTest, SysopConsoleGoneMidGameLeavesTheCallerPlaying) {
  RemoteOptions opt;
  opt.sysopTty = true;
  ASSERT_NE(StartLine(opt), nullptr);
  ASSERT_TRUE(AtMenu()) << Dump(door);
  ASSERT_TRUE(WaitText(remote.sysop, "Player: Jane Doe")) << Dump(remote.sysop);
  HangUpCaller(remote.sysop);  // the sysop's terminal goes away
  ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
  // Waiting at the menu costs nothing: a door polling a dead descriptor
  // would burn a second of processor time in each second.
  const long before = CpuTicks(door->pid);
  ASSERT_GE(before, 0);
  EXPECT_TRUE(Pump(door, 3000));
  const long used = CpuTicks(door->pid) - before;
  EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 4) << "ticks used in 3 s at the menu";
  EXPECT_FALSE(HasExited(door));
  EXPECT_EQ(Quit(), 0) << Dump(door);
  EXPECT_NE(Screen(door).find("Your winnings are: 10 minutes"), std::string::npos) << Dump(door);
  ExpectBbsTime(70, 5, "70");
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), "Jane Doe:1\r\n");
  EXPECT_FALSE(Exists(DoorFile("LT_01.ERR")));
}

// In local mode with the console on a pty of its own, that pty closing is
// the caller gone too.
TEST_F(DoorTest, LocalConsoleOnItsOwnPtyGoneIsALostCarrier) {
  RemoteOptions opt;
  opt.sysopTty = true;
  remote = StartRemote(node, {"2", "60", "20"}, opt, clock);
  ASSERT_NE(remote.sysop, nullptr);
  door = remote.caller;
  ASSERT_TRUE(WaitText(remote.sysop, "Player: Jane Doe")) << Dump(remote.sysop);
  HangUpCaller(remote.sysop);
  EXPECT_EQ(WaitExit(door, 20000), 1) << Dump(door);
  std::vector<std::string> err = Lines(ReadFile(DoorFile("LT_01.ERR")));
  ASSERT_GE(err.size(), 3u);
  EXPECT_EQ(err[2], " ! 12-20-26  10:17:05   Carrier Lost");
  ExpectBbsTime(60, 15, "60");
  EXPECT_FALSE(Exists(DoorFile("Lotrin.TRN")));
  door = nullptr;
  CloseRemote(remote);
}

// Fills a pty through a slave descriptor of the test's own until it takes
// nothing more, with NUL bytes (which a terminal ignores): whatever the door
// writes after them waits for somebody to read. True once no room has come
// back for 200 ms.
bool FillPty(int master) {
  const int fd = ::open(ptsname(master), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const std::string nuls(4096, '\0');
  bool full = false;
  for (int i = 0; i < 100 && !full; ++i) {
    while (::write(fd, nuls.data(), nuls.size()) > 0) {
    }
    if (errno != EAGAIN) break;
    pollfd p{fd, POLLOUT, 0};
    full = ::poll(&p, 1, 200) == 0;
  }
  ::close(fd);
  return full;
}

// A console on a pty of its own whose reader has stalled (an ssh session
// that froze): from the menu on nobody reads the pty, which is full.
class StalledSysopConsole : public RemoteDoorTest {
 protected:
  void StartAndStall() {
    RemoteOptions opt;
    opt.line = LineSetup::kSocketPair;
    opt.sysopTty = true;
    ASSERT_NE(StartLine(opt), nullptr);
    ASSERT_TRUE(AtMenu()) << Dump(door);
    ASSERT_TRUE(WaitText(remote.sysop, "Player: Jane Doe")) << Dump(remote.sysop);
    remote.caller->watcher = nullptr;  // nobody reads the console from here on
    ASSERT_TRUE(FillPty(remote.sysop->master));
    // The caller plays on: a help page and the game screen again.
    ASSERT_TRUE(KeyShows("h", "---PAUSED---")) << Dump(door);
    ASSERT_TRUE(Send(door, "q") && AtMenu()) << Dump(door);
  }
  // The caller's key brings the text to the caller's screen anew.
  bool KeyShows(const std::string& key, const std::string& text) {
    const std::size_t mark = door->raw.size();
    if (!Send(door, key)) return false;
    for (int i = 0; i < 200; ++i) {
      if (door->raw.find(text, mark) != std::string::npos) return true;
      if (!Pump(door, 50)) break;
    }
    return door->raw.find(text, mark) != std::string::npos;
  }
  // The console's terminal has its own modes back.
  void ExpectConsoleModesBack() {
    termios t{};
    ASSERT_EQ(tcgetattr(remote.sysop->master, &t), 0);
    EXPECT_TRUE((t.c_lflag & ICANON) != 0 && (t.c_lflag & ECHO) != 0) << "the console is cooked";
  }
};

enum class End { kQuit, kHangUp, kSigterm };
struct StalledEndCase {
  const char* name;
  End end;
};
class StalledSysopConsoleEnds : public StalledSysopConsole,
                                public ::testing::WithParamInterface<StalledEndCase> {};

// With the console full the caller still plays a turn, and every end ends
// the door as it would without the console: a quit settles the game, a
// hang-up or SIGTERM is a lost carrier. A second of it is the door's own
// pause (the settlement's report, or the exit path's after logging), half
// a second the console's last chance at its screen; the rest is room for a
// busy machine.
TEST_P(StalledSysopConsoleEnds, WithinTheUsualTime) {
  StartAndStall();
  ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
  const End end = GetParam().end;
  if (end == End::kQuit) {
    ASSERT_TRUE(KeyShows("q", "Are you sure? [Y/n]:")) << Dump(door);
  }
  const auto t0 = SteadyClock::now();
  if (end == End::kQuit) {
    ASSERT_TRUE(Send(door, "y"));
  } else if (end == End::kHangUp) {
    HangUpCaller(door);
  } else {
    Signal(door, SIGTERM);
  }
  const int status = WaitExit(door, 20000);
  const auto ms = std::chrono::duration_cast<Ms>(SteadyClock::now() - t0).count();
  if (end == End::kQuit) {
    EXPECT_EQ(status, 0) << Dump(door);
    EXPECT_LT(ms, 4000) << "the settlement's report stays 1 s";
    EXPECT_NE(Screen(door).find("Your winnings are: 10 minutes"), std::string::npos) << Dump(door);
    ExpectBbsTime(70, 5, "70");
    EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), "Jane Doe:1\r\n");
    EXPECT_FALSE(Exists(DoorFile("LT_01.ERR")));
  } else {
    EXPECT_EQ(status, 1) << Dump(door);
    EXPECT_LT(ms, 4000) << "the exit path itself waits 1 s after logging";
    std::vector<std::string> err = Lines(ReadFile(DoorFile("LT_01.ERR")));
    ASSERT_GE(err.size(), 3u);
    EXPECT_EQ(err[2], " ! 12-20-26  10:17:05   Carrier Lost");
    ExpectBbsTime(60, 15, "60");
  }
  ExpectConsoleModesBack();
}

INSTANTIATE_TEST_SUITE_P(Ends, StalledSysopConsoleEnds,
                         ::testing::Values(StalledEndCase{"Quit", End::kQuit},
                                           StalledEndCase{"HangUp", End::kHangUp},
                                           StalledEndCase{"Sigterm", End::kSigterm}),
                         ByName());

// Read again after the caller has played on, the console shows the caller's
// screen as it is now, whole; while it was full the door waited idle.
TEST_F(StalledSysopConsole, ReadAgainShowsTheScreenWhole) {
  StartAndStall();
  ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
  const long before = CpuTicks(door->pid);
  ASSERT_GE(before, 0);
  EXPECT_TRUE(Pump(door, 2000));
  EXPECT_LT(CpuTicks(door->pid) - before, sysconf(_SC_CLK_TCK) / 4) << "ticks used in 2 s";
  ASSERT_NE(Screen(door).find("Paying 10 Coins"), std::string::npos) << Dump(door);
  remote.caller->watcher = remote.sysop;
  bool same = false;
  for (int i = 0; i < 200 && !same; ++i) {
    Pump(remote.sysop, 50);
    same = Screen(remote.sysop) == Screen(door) && Cursor(remote.sysop) == Cursor(door);
  }
  EXPECT_TRUE(same) << "the console: " << Dump(remote.sysop) << "the caller: " << Dump(door);
  // And it keeps up from here on.
  ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
  same = false;
  for (int i = 0; i < 200 && !same; ++i) {
    Pump(remote.sysop, 50);
    same = Screen(remote.sysop) == Screen(door);
  }
  EXPECT_TRUE(same) << "the console: " << Dump(remote.sysop) << "the caller: " << Dump(door);
  EXPECT_EQ(Quit(), 0);
  ExpectConsoleModesBack();
}

// In local mode the console is the door's own standard input and output,
// which it shares with whoever started it: the door never makes them
// non-blocking, and a terminal nobody reads does not keep it from ending.
TEST_F(DoorTest, LocalScreenNobodyReadsHoldsNothing) {
  ASSERT_NE(Start(), nullptr);
  ASSERT_TRUE(AtMenu()) << Dump(door);
  for (int fd = 0; fd <= 2; ++fd) {
    const std::string info =
        ReadFile("/proc/" + std::to_string(door->pid) + "/fdinfo/" + std::to_string(fd));
    const std::size_t at = info.find("flags:");
    ASSERT_NE(at, std::string::npos) << info;
    const long flags = std::strtol(info.c_str() + at + 6, nullptr, 8);
    EXPECT_EQ(flags & O_NONBLOCK, 0) << "descriptor " << fd << ": " << info;
  }
  // Nobody reads the terminal from here on, and it is full. The sysop's
  // key brings a help page that cannot go out.
  ASSERT_TRUE(FillPty(door->master));
  ASSERT_EQ(::write(door->master, "h", 1), 1);
  const int slave = ::open(ptsname(door->master), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  int queued = 1;
  for (int k = 0; k < 200 && queued != 0; ++k) {
    if (::ioctl(slave, FIONREAD, &queued) != 0) break;
    if (queued != 0) ::poll(nullptr, 0, 50);
  }
  ::close(slave);
  ASSERT_EQ(queued, 0) << "the door has read the key";
  const auto t0 = SteadyClock::now();
  Signal(door, SIGTERM);
  EXPECT_EQ(WaitExitQuiet(door, 10000), 1);
  const auto ms = std::chrono::duration_cast<Ms>(SteadyClock::now() - t0).count();
  EXPECT_LT(ms, 4000) << "the exit path itself waits 1 s after logging";
  ExpectBbsTime(60, 15, "60");
}

}  // namespace
}  // namespace lotrin::e2e
