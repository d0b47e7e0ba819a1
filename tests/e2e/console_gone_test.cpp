// A sysop's console that goes away. In local mode the sysop is the caller:
// a keyboard at end of file ends the door as a lost carrier does. With a
// remote caller the game goes on without the console, and without spending
// the processor on a dead descriptor.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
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
  Remote remote = StartRemote(node, {"2", "60", "20"}, opt, clock);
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

}  // namespace
}  // namespace lotrin::e2e
