// Alt-J lends the sysop's terminal to a shell with job control: the shell
// leads its own process group in the terminal's foreground, with the
// terminal as its controlling terminal, on a terminal of the sysop's own and
// in local mode (the door's own controlling terminal). Afterwards the door
// is as it was (keys, screen, terminal modes, foreground, signals); a shell
// still running when the door ends is hung up, and a caller who hangs up
// while it runs ends the door at once, on every kind of line.
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ostream>
#include <string>

#include "door_fixture.h"

namespace lotrin::e2e {
namespace {

// The shell: tells what it is on the terminal and in a file, then ends or
// waits for a line. /proc/$$/stat after the command name: state, parent,
// process group, session, terminal, the terminal's foreground group.
const char kProbe[] = R"sh(#!/bin/sh
set -- $(sed 's/^.*) //' /proc/$$/stat)
pgrp=$3 session=$4 ctty=$5 fg=$6
set -- $(stat -Lc '%t %T' /proc/self/fd/0)
major=$((0x$1)) minor=$((0x$2))
mine=$(( (minor & 255) | (major << 8) | ((minor >> 8) << 20) ))
verdict=""
[ "$pgrp" = "$$" ] || verdict="$verdict not-group-leader($pgrp)"
[ "$ctty" = "$mine" ] || verdict="$verdict terminal-not-controlling($ctty/$mine)"
[ "$fg" = "$pgrp" ] || verdict="$verdict not-foreground($fg)"
jobs=$(bash --norc --noprofile -i -c 'true' 2>&1 < /dev/tty)
if [ -n "$jobs" ]; then
  verdict="$verdict bash:$jobs"
fi
[ -n "$verdict" ] || verdict=JOBS-OK
echo "$verdict" > "$HOME/shell.txt"
echo "$$ $session $PPID" > "$HOME/shell.pid"
echo "probe: $verdict"
[ -n "$WAIT" ] && read line
exit 0
)sh";

// What the door's process shows of its signal handling and its group, read
// while it waits for its next key: the signals it blocks show as they are
// inside that wait, whatever the door was doing a moment before.
std::string DoorState(pid_t pid) {
  const std::string syscall = "/proc/" + std::to_string(pid) + "/syscall";
  for (int i = 0; i < 200 && ReadFile(syscall).rfind(std::to_string(SYS_ppoll) + " ", 0) != 0;
       ++i) {
    usleep(10000);
  }
  std::string out;
  for (const std::string& line : Lines(ReadFile("/proc/" + std::to_string(pid) + "/status"))) {
    if (line.rfind("SigBlk:", 0) == 0 || line.rfind("SigIgn:", 0) == 0 ||
        line.rfind("SigCgt:", 0) == 0)
      out += line + "\n";
  }
  return out + "pgrp " + std::to_string(getpgid(pid)) + "\n";
}

// What the probe wrote in the node's root, once it has written it; the
// screen is read meanwhile.
std::string Written(const NodeDir& node, Door* screen, const std::string& name) {
  for (int i = 0; i < 200; ++i) {
    if (Exists(node.root + "/" + name)) {
      Pump(screen, 50);
      return ReadFile(node.root + "/" + name);
    }
    Pump(screen, 50);
  }
  return "";
}

void WriteProbe(const std::string& path) {
  WriteFile(path, kProbe);
  chmod(path.c_str(), 0755);
}

bool Gone(pid_t pid) {
  for (int i = 0; i < 100; ++i) {
    if (kill(pid, 0) != 0 && errno == ESRCH) return true;
    usleep(50000);
  }
  return false;
}

struct ShellCase {
  const char* name;
  bool sysopTty;  // a terminal of the sysop's own, else local mode
};

void PrintTo(const ShellCase& c, std::ostream* os) {
  *os << c.name;
}

class ShellJobs : public RemoteDoorTest, public ::testing::WithParamInterface<ShellCase> {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    if (GetParam().sysopTty) {
      dorinfo.port = "COM1";
      WriteDrop();
    }
    probe = node.root + "/probe.sh";
    WriteProbe(probe);
  }
  // The sysop's screen, with the caller (or the sysop in local mode) at the menu.
  Door* Watched(EnvList env) {
    env.push_back({"SHELL", probe});
    env.push_back({"COMSPEC", ""});
    return SysopScreenAtMenu(GetParam().sysopTty, std::move(env));
  }
  std::string Written(Door* screen, const std::string& name) {
    return e2e::Written(node, screen, name);
  }
  std::string probe;
};

TEST_P(ShellJobs, JobControlThenTheDoorAsBefore) {
  Door* screen = Watched({});
  ASSERT_NE(screen, nullptr) << Dump(door);
  termios before{};
  ASSERT_EQ(tcgetattr(screen->master, &before), 0);
  const std::string state = DoorState(door->pid);
  ASSERT_TRUE(Send(screen, "\x1bj"));
  const std::string verdict = Written(screen, "shell.txt");
  EXPECT_EQ(verdict, "JOBS-OK\n") << Dump(screen);
  // The game's screen again, the shell's lines gone.
  bool redrawn = false;
  for (int i = 0; i < 200 && !redrawn; ++i) {
    Pump(screen, 50);
    const std::string s = Screen(screen);
    redrawn =
        s.find("probe:") == std::string::npos && s.find("Player: Jane Doe") != std::string::npos;
  }
  EXPECT_TRUE(redrawn) << Dump(screen);
  if (GetParam().sysopTty) {
    EXPECT_NE(door->raw.find(" Thank you for Waiting... "), std::string::npos) << Dump(door);
  }
  // The shell's helpers are gone, the terminal is the door's again.
  const std::string pids = Written(screen, "shell.pid");
  int shell = 0, session = 0, parent = 0;
  ASSERT_EQ(std::sscanf(pids.c_str(), "%d %d %d", &shell, &session, &parent), 3) << pids;
  EXPECT_TRUE(Gone(shell));
  if (parent != door->pid) {
    EXPECT_TRUE(Gone(parent)) << "the shell's session leader";
  }
  termios after{};
  ASSERT_EQ(tcgetattr(screen->master, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  if (!GetParam().sysopTty) {
    EXPECT_EQ(tcgetpgrp(screen->master), door->pid) << "the door is in the foreground again";
  }
  EXPECT_EQ(DoorState(door->pid), state) << "signal handling and group as before";
  // Keys of both kinds still work: a status-bar page, and the game's own.
  ASSERT_TRUE(Send(screen, "\x1bOQ"));  // F2
  EXPECT_TRUE(WaitRow(screen, 24, "BBS Name:   Lotrin Test Bbs")) << Dump(screen);
  ASSERT_TRUE(Send(door, "h") && WaitText(door, "---PAUSED---")) << Dump(door);
  ASSERT_TRUE(Send(door, "q") && AtMenu()) << Dump(door);
  EXPECT_EQ(Quit(), 0);
}

TEST_P(ShellJobs, AShellStillRunningIsHungUpAtTheEnd) {
  Door* screen = Watched({{"WAIT", "1"}});
  ASSERT_NE(screen, nullptr) << Dump(door);
  ASSERT_TRUE(Send(screen, "\x1bj"));
  ASSERT_EQ(Written(screen, "shell.txt"), "JOBS-OK\n") << Dump(screen);
  const std::string pids = Written(screen, "shell.pid");
  int shell = 0, session = 0, parent = 0;
  ASSERT_EQ(std::sscanf(pids.c_str(), "%d %d %d", &shell, &session, &parent), 3) << pids;
  Signal(door, SIGTERM);
  EXPECT_EQ(WaitExit(door), 1) << "the door's own handling: carrier lost";
  EXPECT_TRUE(Gone(shell)) << "the shell is hung up";
  EXPECT_TRUE(Gone(parent));
}

// A terminal of the sysop's own that is another session's controlling
// terminal (a login shell sits on it) stays that session's: the shell runs
// on it without job control, in a session of its own (never with the
// caller's line as its terminal), and the door goes on as before.
class ShellOnAnotherSessionsTerminal : public RemoteDoorTest {};

TEST_F(ShellOnAnotherSessionsTerminal, RunsWithoutJobControl) {
  const std::string probe = node.root + "/probe.sh";
  WriteProbe(probe);
  RemoteOptions opt;
  opt.sysopTty = true;
  ASSERT_NE(StartLine(opt, {"2", "60", "20"}, {{"SHELL", probe}, {"COMSPEC", ""}}), nullptr);
  ASSERT_TRUE(AtMenu()) << Dump(door);
  ASSERT_TRUE(WaitText(remote.sysop, "Player: Jane Doe")) << Dump(remote.sysop);
  const pid_t owner = fork();
  ASSERT_GE(owner, 0);
  if (owner == 0) {
    setsid();
    if (ioctl(remote.sysop->holdFd, TIOCSCTTY, 0) != 0) _exit(1);
    for (;;) pause();
  }
  usleep(200000);
  ASSERT_TRUE(Send(remote.sysop, "\x1bj"));
  std::string verdict;
  for (int i = 0; i < 200 && verdict.empty(); ++i) {
    Pump(remote.sysop, 50);
    if (Exists(node.root + "/shell.txt")) verdict = ReadFile(node.root + "/shell.txt");
  }
  EXPECT_NE(verdict.find("terminal-not-controlling"), std::string::npos) << verdict;
  // Nor is it in the door's session, whose terminal is the caller's line.
  int shell = 0, session = 0, parent = 0;
  ASSERT_EQ(std::sscanf(ReadFile(node.root + "/shell.pid").c_str(), "%d %d %d", &shell, &session,
                        &parent),
            3);
  EXPECT_NE(session, getsid(door->pid));
  EXPECT_TRUE(WaitText(remote.sysop, "Player: Jane Doe")) << Dump(remote.sysop);
  int status = 0;
  EXPECT_EQ(waitpid(owner, &status, WNOHANG), 0) << "the other session keeps its terminal";
  kill(owner, SIGKILL);
  waitpid(owner, &status, 0);
  ASSERT_TRUE(Send(remote.sysop, "\x1bOQ"));  // F2
  EXPECT_TRUE(WaitRow(remote.sysop, 24, "BBS Name:")) << Dump(remote.sysop);
  EXPECT_EQ(Quit(), 0);
}

// The caller hangs up while the sysop's shell waits for a line that never
// comes: the door sees it as its key waits would, ends with carrier lost
// (the caller's time as the BBS wrote it), and the shell is hung up.
struct ShellLineCase {
  const char* name;
  LineSetup line;
};

class ShellCallerHangsUp : public RemoteDoorTest,
                           public ::testing::WithParamInterface<ShellLineCase> {};

TEST_P(ShellCallerHangsUp, EndsTheDoorAndTheShell) {
  const std::string probe = node.root + "/probe.sh";
  WriteProbe(probe);
  RemoteOptions opt;
  opt.line = GetParam().line;
  opt.sysopTty = true;
  ASSERT_NE(StartLine(opt, {"2", "60", "20"}, {{"SHELL", probe}, {"COMSPEC", ""}, {"WAIT", "1"}}),
            nullptr);
  ASSERT_TRUE(AtMenu()) << Dump(door);
  ASSERT_TRUE(WaitText(remote.sysop, "Player: Jane Doe")) << Dump(remote.sysop);
  ASSERT_TRUE(Send(remote.sysop, "\x1bj"));
  ASSERT_EQ(Written(node, remote.sysop, "shell.txt"), "JOBS-OK\n") << Dump(remote.sysop);
  int shell = 0, session = 0, parent = 0;
  const std::string pids = Written(node, remote.sysop, "shell.pid");
  ASSERT_EQ(std::sscanf(pids.c_str(), "%d %d %d", &shell, &session, &parent), 3) << pids;
  const EndAfterHangUp end = HangUpAndWaitExit(door);
  EXPECT_EQ(end.status, 1) << Dump(remote.sysop);
  EXPECT_LT(end.ms, 4000) << "the exit path itself waits 1 s after logging";
  EXPECT_TRUE(Gone(shell)) << "the shell is hung up";
  EXPECT_TRUE(Gone(parent)) << "the shell's session leader";
  std::vector<std::string> err = Lines(ReadFile(DoorFile("LT_01.ERR")));
  ASSERT_GE(err.size(), 3u);
  EXPECT_EQ(err[2], " ! 12-20-26  10:17:05   Carrier Lost");
  ExpectBbsTime(60, 15, "60");
}

INSTANTIATE_TEST_SUITE_P(Lines, ShellCallerHangsUp,
                         ::testing::Values(ShellLineCase{"StdioPty", LineSetup::kPty},
                                           ShellLineCase{"StdioSocketPair", LineSetup::kSocketPair},
                                           ShellLineCase{"StdioPipes", LineSetup::kPipes},
                                           ShellLineCase{"TcpFd", LineSetup::kTcp},
                                           ShellLineCase{"DevicePty", LineSetup::kDevicePty}),
                         ByName());

INSTANTIATE_TEST_SUITE_P(Terminals, ShellJobs,
                         ::testing::Values(ShellCase{"SysopTerminal", true},
                                           ShellCase{"LocalMode", false}),
                         ByName());

}  // namespace
}  // namespace lotrin::e2e
