// lotrin-spy attached to a running door whose caller is on a pty (or a
// socket, where a test says so) and that has no sysop's terminal of its
// own: the spy shows the local screen, its keys are the sysop's hot keys, it
// detaches without a trace, and nothing it does (stall, vanish) holds up
// the caller.
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "door_fixture.h"

namespace lotrin::e2e {
namespace {

const std::string kF3 = "\x1bOR";
const std::string kUp = "\x1b[A";
const std::string kDetach = "\x1d";
// The literal is split because a hex escape takes in every hex digit that follows it: written as
// one piece, the c would become part of the escape. "\x1bj" needs no split, as j is no hex digit.
const std::string kAltC =
    "\x1b"
    "c";

class SpyTest : public RemoteDoorTest {
 protected:
  void TearDown() override {
    for (Door* s : spies) CloseDoor(s);
    spies.clear();
    RemoteDoorTest::TearDown();
  }
  std::string SpyDir() const { return node.root + "/spy"; }
  EnvList Env(EnvList more = {}) const {
    EnvList env{{"LOTRIN_SPY_DIR", SpyDir()}};
    env.insert(env.end(), more.begin(), more.end());
    return env;
  }
  // A caller on a pty; no SYSOP_TTY, so the door has no console of its own.
  void StartCaller(EnvList more = {}, RemoteOptions opt = {}) {
    ASSERT_NE(StartLine(opt, {"2", "60", "20"}, Env(std::move(more))), nullptr);
    ASSERT_TRUE(AtMenu()) << Dump(door);
  }
  // The door's sockets in the spy directory.
  std::vector<std::string> Sockets() const {
    std::vector<std::string> out;
    DIR* d = opendir(SpyDir().c_str());
    if (d == nullptr) return out;
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n.size() > 5 && n.substr(n.size() - 5) == ".sock") out.push_back(SpyDir() + "/" + n);
    }
    closedir(d);
    return out;
  }
  Door* Spy(std::vector<std::string> args = {}, EnvList more = {},
            const std::string& program = {}) {
    Door* s = StartDoor(node, std::move(args), clock, Env(std::move(more)),
                        program.empty() ? std::string(LOTRIN_SPY_BINARY) : program);
    if (s != nullptr) spies.push_back(s);
    return s;
  }
  Door* AttachedSpy() {
    Door* s = Spy();
    EXPECT_NE(s, nullptr);
    if (s == nullptr) return nullptr;
    EXPECT_TRUE(WaitText(s, "Player: Jane Doe")) << Dump(s);
    return s;
  }
  // Alt-J from the spy: the sysop's shell, ready at its prompt; the
  // shell's process number ("" when it never came).
  std::string OpenShell(Door* s) {
    if (!Send(s, "\x1bj") || !WaitText(s, "Type \"EXIT\" to return to Lotrin...")) return "";
    if (!Send(s, "echo $$ > \"$HOME/shell.pid\"; echo re''ady\r") || !WaitText(s, "ready")) {
      return "";
    }
    return ReadFile(node.root + "/shell.pid");
  }
  bool TmLimitBecomes(int minutes) {
    for (int i = 0; i < 200; ++i) {
      if (ExitTmLimit(Exitinfo()) == minutes) return true;
      Pump(door, 50);
    }
    return false;
  }
  std::vector<Door*> spies;
};

TEST_F(SpyTest, TheSocketIsTheUsersAloneAndGoesWithTheDoor) {
  StartCaller();
  const std::vector<std::string> socks = Sockets();
  ASSERT_EQ(socks.size(), 1u);
  EXPECT_NE(socks[0].find("/node01."), std::string::npos) << socks[0];
  struct stat st {};
  // The mode also holds the file type, so the permission bits are masked out before they are
  // compared.
  ASSERT_EQ(stat(socks[0].c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(SpyDir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(Quit(), 0);
  EXPECT_TRUE(Sockets().empty()) << "removed at the end";
}

TEST_F(SpyTest, ASocketLeftByAKilledDoorIsReplaced) {
  StartCaller();
  const std::vector<std::string> before = Sockets();
  ASSERT_EQ(before.size(), 1u);
  // SIGKILL cannot be caught, so the door gets no chance to clean up and its socket file stays
  // behind.
  Signal(door, SIGKILL);
  WaitExit(door, 10000);
  CloseRemote(remote);
  // The door went with the remote side just closed; the pointer is cleared so that nothing uses it
  // before StartCaller() sets up the next one.
  door = nullptr;
  ASSERT_TRUE(Exists(before[0])) << "a door killed outright cannot remove it";
  WriteDrop();
  StartCaller();
  const std::vector<std::string> after = Sockets();
  // Exactly one socket with a different name means both that the new door made its own and that
  // the dead door's file was removed.
  ASSERT_EQ(after.size(), 1u);
  EXPECT_NE(after[0], before[0]);
  AttachedSpy();
}

TEST_F(SpyTest, OffWhenTheSysopSaysSo) {
  StartCaller({{"LOTRIN_SPY", "off"}});
  EXPECT_TRUE(Sockets().empty());
  Door* s = Spy({"1"});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(WaitExit(s), 1);
  EXPECT_NE(s->raw.find("no door is running on node 01"), std::string::npos) << s->raw;
  EXPECT_EQ(Quit(), 0);
}

TEST_F(SpyTest, ListsTheRunningNodes) {
  StartCaller();
  Door* s = Spy({"-l"});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(WaitExit(s), 0);
  EXPECT_NE(s->raw.find("node 01  pid " + std::to_string(door->pid)), std::string::npos) << s->raw;
}

TEST_F(SpyTest, StatusPageAndTwoMinutesUpFromTheSpy) {
  StartCaller();
  Door* s = AttachedSpy();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(Send(s, kF3));
  EXPECT_TRUE(WaitRow(s, 24, "Program started on: 12-20-26 at 10:17")) << Dump(s);
  EXPECT_TRUE(WaitRow(s, 25, "Flags:  A:[")) << Dump(s);
  ASSERT_TRUE(Send(s, kUp));
  // The limit was 60 and one Up adds two: 62.
  EXPECT_TRUE(TmLimitBecomes(62)) << "EXITINFO.BBS has the two minutes at once";
  EXPECT_EQ(DorinfoLines().at(11), "62");
  EXPECT_TRUE(WaitRow(s, 24, "61 Min")) << "59 after the first minute, and two" << Dump(s);
  // The raw bytes of the door's pty are what the caller was sent, so the status page must not turn
  // up in them.
  EXPECT_EQ(door->raw.find("Program started on"), std::string::npos) << "the bar is the sysop's";
  EXPECT_EQ(Quit(), 0);
}

TEST_F(SpyTest, ChatBothWaysFromTheSpy) {
  StartCaller();
  Door* s = AttachedSpy();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(Send(s, kAltC));
  ASSERT_TRUE(WaitText(door, "SYSOP Breaking In For Chat....")) << Dump(door);
  ASSERT_TRUE(Send(s, "Hello caller"));
  ASSERT_TRUE(WaitText(door, "Hello caller")) << Dump(door);
  ASSERT_TRUE(Send(door, " and sysop"));
  // Both sides type into the same line: the caller's text starts with a space and lands right
  // behind the sysop's words.
  ASSERT_TRUE(WaitText(s, "Hello caller and sysop")) << Dump(s);
  ASSERT_TRUE(SendSlow(s, "\x1b", 150));
  ASSERT_TRUE(SentToCaller("SYSOP leaving Chat... ")) << Dump(door);
  ASSERT_TRUE(Redrawn("Hello caller")) << Dump(door);
  EXPECT_EQ(Quit(), 0);
}

TEST_F(SpyTest, DetachLeavesTheCallerPlaying) {
  StartCaller();
  Door* s = AttachedSpy();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(Send(s, kDetach));
  EXPECT_EQ(WaitExit(s), 0);
  EXPECT_NE(s->raw.find("detached from node 01"), std::string::npos) << s->raw;
  ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
  ASSERT_NE(AttachedSpy(), nullptr) << "the door still offers its console";
  EXPECT_EQ(Quit(), 0);
}

TEST_F(SpyTest, KillingTheSpyMidChatEndsTheChat) {
  StartCaller();
  Door* s = AttachedSpy();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(Send(s, kAltC));
  ASSERT_TRUE(WaitText(door, "SYSOP Breaking In For Chat....")) << Dump(door);
  ASSERT_TRUE(Send(s, "Gone soon"));
  ASSERT_TRUE(WaitText(door, "Gone soon")) << Dump(door);
  // Killed this way the spy cannot say goodbye as it does on the detach key; the door has to end
  // the chat on the lost connection alone.
  Signal(s, SIGKILL);
  EXPECT_TRUE(SentToCaller("SYSOP leaving Chat... ")) << Dump(door);
  EXPECT_TRUE(Redrawn("Gone soon")) << Dump(door);
  ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
  EXPECT_EQ(Quit(), 0);
}

TEST_F(SpyTest, ASecondSpyWatchesOnlyUntilTheFirstLeaves) {
  StartCaller();
  Door* first = AttachedSpy();
  ASSERT_NE(first, nullptr);
  Door* second = AttachedSpy();
  ASSERT_NE(second, nullptr);
  // The watcher's key goes first, then that of the spy holding the keys. Were both obeyed the
  // limit would go from 60 to 64; with only one counted it stops at 62. The pump after the first
  // match gives a late second change time to show.
  ASSERT_TRUE(Send(second, kUp));
  ASSERT_TRUE(Send(first, kUp));
  ASSERT_TRUE(TmLimitBecomes(62));
  Pump(door, 500);
  EXPECT_EQ(ExitTmLimit(Exitinfo()), 62) << "the watcher's key did nothing";
  ASSERT_TRUE(Send(first, kDetach));
  EXPECT_EQ(WaitExit(first), 0);
  // Gives the door time to pass the keys on before the next Up is sent; a key sent while the
  // second spy is still a watcher would be lost.
  for (int i = 0; i < 40; ++i) Pump(second, 50);
  ASSERT_TRUE(Send(second, kUp));
  EXPECT_TRUE(TmLimitBecomes(64)) << "the watcher has the keys now";
  ASSERT_TRUE(Send(second, kDetach));
  EXPECT_EQ(WaitExit(second), 0);
  // Looked for in the raw bytes after the spy has ended, since the screen may have been redrawn
  // over both messages by then.
  EXPECT_NE(second->raw.find("Watching only: another spy has the sysop's keys."), std::string::npos)
      << second->raw;
  EXPECT_NE(second->raw.find("You have the sysop's keys now."), std::string::npos) << second->raw;
  EXPECT_EQ(Quit(), 0);
}

TEST_F(SpyTest, WithTheSysopsTerminalBothWork) {
  RemoteOptions opt;
  opt.sysopTty = true;
  StartCaller({}, opt);
  ASSERT_TRUE(WaitText(remote.sysop, "Player: Jane Doe")) << Dump(remote.sysop);
  Door* s = AttachedSpy();
  ASSERT_NE(s, nullptr);
  // The key is pressed on one console and the page awaited on the other, then the reverse with Up,
  // so both must show the same state: 60 minutes less the first one is 59, and two more make 61.
  ASSERT_TRUE(Send(remote.sysop, "\x1bOP"));  // F1 on the sysop's terminal
  EXPECT_TRUE(WaitRow(s, 25, "Time : 59 Min")) << Dump(s);
  ASSERT_TRUE(Send(s, kUp));
  EXPECT_TRUE(TmLimitBecomes(62));
  EXPECT_TRUE(WaitRow(remote.sysop, 25, "Time : 61 Min")) << Dump(remote.sysop);
  EXPECT_EQ(Quit(), 0);
}

// The caller's bytes of one scripted game, with or without a spy watching.
// (The status bar is left hidden: the bar shown, the door clears only the
// caller's screen, not the sysop's, whoever showed it.)
class SpyBytesTest : public SpyTest {
 protected:
  // Plays one fixed game and returns all that the caller was sent. Both runs must start from the
  // same state, so the drop file and the game's date are written anew and the other files a run
  // may leave are deleted at the end; anything left over could change the second run's bytes.
  std::string Game(bool watched) {
    StartCaller();
    if (HasFailure()) return "";
    if (watched) AttachedSpy();
    EXPECT_TRUE(Turn("5", 'u')) << Dump(door);
    EXPECT_TRUE(Turn("3", 'o')) << Dump(door);
    EXPECT_EQ(Quit(), 0);
    // Copied before the remote side is closed, as the door and its buffer go with it.
    std::string raw = door->raw;
    CloseRemote(remote);
    door = nullptr;
    for (Door* d : spies) CloseDoor(d);
    spies.clear();
    WriteDrop();
    WriteFile(DoorFile("Lotrin.DTE"), kDay20Dec2026);
    static_cast<void>(unlink(DoorFile("Lotrin.TRN").c_str()));
    static_cast<void>(unlink(DoorFile("LT_01.LOG").c_str()));
    return raw;
  }
};

TEST_F(SpyBytesTest, TheCallersBytesAreTheSameWithASpy) {
  const std::string alone = Game(false);
  const std::string watched = Game(true);
  // Two empty results would compare equal, so a failed first run must not count as a pass.
  ASSERT_FALSE(alone.empty());
  EXPECT_EQ(watched, alone);
}

// A spy of the test's own that never reads.
int ConnectRaw(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  // The structure is zeroed and the copy stops one byte short of the array, so the path always
  // ends in a null; a longer path would be cut.
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

// Bytes that have arrived at the test's end of the socket and have not been read, or -1 if the
// call fails.
int Queued(int fd) {
  int n = 0;
  return ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}

// The newest screen in what the spy has been sent: the rows' characters.
std::string LastScreenText(const std::string& bytes) {
  // Each message is a type byte, a length of two bytes with the low one first, and that many bytes
  // of data. A screen is an S with 4002 bytes (0xA2 0x0F: 162 + 15 * 256), of which the first 4000
  // are 80 x 25 cells of two bytes, the character first. A message cut off at the end stops the
  // walk, so the result comes from the last complete screen, or is empty if there was none.
  std::size_t at = 0;
  std::string last;
  while (at + 3 <= bytes.size()) {
    const std::size_t n =
        static_cast<unsigned char>(bytes[at + 1]) |
        (static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 2])) << 8);
    if (at + 3 + n > bytes.size()) break;
    if (bytes[at] == 'S' && n == 4002) {
      last.clear();
      for (std::size_t i = 0; i < 4000; i += 2) last.push_back(bytes[at + 3 + i]);
    }
    at += 3 + n;
  }
  return last;
}

TEST_F(SpyTest, AStalledSpyDoesNotHoldUpTheCaller) {
  StartCaller();
  const std::vector<std::string> socks = Sockets();
  ASSERT_EQ(socks.size(), 1u);
  const int fd = ConnectRaw(socks[0]);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(Send(door, "p") && WaitText(door, "Enter number of coins")) << Dump(door);
  // Every echo changes the screen: a new screen for the spy before the
  // door reads the next key. The screen of a key is queued after the
  // caller's echo, so what is queued two keys later is more, unless the
  // socket takes no more.
  std::vector<int> queued;
  int full = -1;
  for (int round = 0; round < 2000 && full < 0; ++round) {
    ASSERT_TRUE(Send(door, round % 2 == 0 ? "1" : "\b"));
    ASSERT_TRUE(SentToCaller(round % 2 == 0 ? "1" : "\b \b")) << "round " << round;
    door->raw.clear();
    queued.push_back(Queued(fd));
    if (queued.size() >= 3 && queued.back() == queued[queued.size() - 3]) full = queued.back();
  }
  ASSERT_GT(full, 0);
  if (queued.size() % 2 == 1) {  // the last key typed a digit
    ASSERT_TRUE(Send(door, "\b") && SentToCaller("\b \b")) << Dump(door);
  }
  // The caller goes on at once: the game answers every key.
  ASSERT_TRUE(Send(door, "7\r") && WaitText(door, "Betting on")) << Dump(door);
  // The spy reads again and gets the newest screen.
  std::string got;
  bool newest = false;
  for (int i = 0; i < 200 && !newest; ++i) {
    char buf[65536];
    const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    newest = LastScreenText(got).find("Betting on") != std::string::npos;
    Pump(door, 20);
  }
  EXPECT_TRUE(newest);
  EXPECT_LT(got.size(), static_cast<std::size_t>(full) + 3 * 4005) << "no backlog of old screens";
  close(fd);
  ASSERT_TRUE(Send(door, "u"));
  ASSERT_TRUE(AtMenu()) << Dump(door);
  EXPECT_EQ(Quit(), 0);
}

TEST_F(SpyTest, AnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the spy as another user";
  StartCaller();
  const std::vector<std::string> socks = Sockets();
  ASSERT_EQ(socks.size(), 1u);
  // Even with the directory and the socket opened to everybody, the door
  // asks who connected.
  ASSERT_EQ(chmod(node.root.c_str(), 0755), 0);
  ASSERT_EQ(chmod(SpyDir().c_str(), 0755), 0);
  ASSERT_EQ(chmod(socks[0].c_str(), 0777), 0);
  // setpriv changes the user and then runs the spy with the socket's path, so the connection comes
  // from another user than the door's.
  Door* s = Spy({"--reuid=nobody", "--regid=65534", "--clear-groups", LOTRIN_SPY_BINARY, socks[0]},
                {{"LD_PRELOAD", ""}}, "/usr/bin/setpriv");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(WaitExit(s), 1);
  EXPECT_NE(s->raw.find("Only the door's own user may watch this node."), std::string::npos)
      << s->raw;
  EXPECT_EQ(s->raw.find("Player:"), std::string::npos) << "nothing of the screen";
  EXPECT_EQ(Quit(), 0);
}

TEST_F(SpyTest, ShellOnTheSpysTerminalNotTheCallers) {
  StartCaller({{"COMSPEC", "/bin/sh"}});
  Door* s = AttachedSpy();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(Send(s, "\x1bj"));
  ASSERT_TRUE(SentToCaller("Please wait... SysOp Jumping to DOS")) << Dump(door);
  ASSERT_TRUE(WaitText(s, "Type \"EXIT\" to return to Lotrin...")) << Dump(s);
  // The terminal echoes what is typed, but the typed line holds the sum and not its result. Only a
  // shell that ran the line can print shell-42.
  ASSERT_TRUE(Send(s, "echo shell-$((6*7)); tty\r"));
  ASSERT_TRUE(WaitText(s, "shell-42")) << "a working shell: " << Dump(s);
  ASSERT_TRUE(WaitText(s, "/dev/pts/")) << "on a terminal: " << Dump(s);
  ASSERT_TRUE(Send(s, "exit\r"));
  ASSERT_TRUE(SentToCaller(" Thank you for Waiting... ")) << Dump(door);
  ASSERT_TRUE(WaitText(s, "Player: Jane Doe")) << Dump(s);
  EXPECT_EQ(door->raw.find("shell-42"), std::string::npos) << "nothing of it reached the caller";
  ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
  EXPECT_EQ(Quit(), 0);
}

TEST_F(SpyTest, ASpyKilledInItsShellHangsTheShellUp) {
  StartCaller({{"COMSPEC", "/bin/sh"}});
  Door* s = AttachedSpy();
  ASSERT_NE(s, nullptr);
  const std::string pid = OpenShell(s);
  Signal(s, SIGKILL);
  ASSERT_TRUE(SentToCaller(" Thank you for Waiting... ")) << Dump(door);
  ASSERT_FALSE(pid.empty());
  EXPECT_FALSE(Exists("/proc/" + std::to_string(std::stoi(pid)) + "/stat")) << "the shell is gone";
  ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
  EXPECT_EQ(Quit(), 0);
}

// A caller on a socket who hangs up while the spy's shell runs ends the
// door at once, as in any other wait, and the shell with it.
TEST_F(SpyTest, ACallerWhoHangsUpInTheSpysShellEndsTheDoor) {
  RemoteOptions opt;
  opt.line = LineSetup::kSocketPair;
  StartCaller({{"COMSPEC", "/bin/sh"}}, opt);
  Door* s = AttachedSpy();
  ASSERT_NE(s, nullptr);
  const std::string pid = OpenShell(s);
  ASSERT_FALSE(pid.empty());
  const EndAfterHangUp end = HangUpAndWaitExit(door);
  EXPECT_EQ(end.status, 1);
  EXPECT_LT(end.ms, 4000) << "the exit path itself waits 1 s after logging";
  const pid_t shell = std::stoi(pid);
  bool gone = false;
  for (int i = 0; i < 100 && !gone; ++i) {
    gone = kill(shell, 0) != 0 && errno == ESRCH;
    if (!gone) ::poll(nullptr, 0, 50);
  }
  EXPECT_TRUE(gone) << "the shell is gone";
  EXPECT_NE(ReadFile(DoorFile("LT_01.ERR")).find("Carrier Lost"), std::string::npos);
  ExpectBbsTime(60, 15, "60");
}

// A spy that sends without end (here a watcher, whose keys the door drops)
// is read a slice at a time: the caller's game goes on meanwhile.
TEST_F(SpyTest, AFloodingSpyDoesNotStopTheGame) {
  StartCaller();
  const std::vector<std::string> socks = Sockets();
  ASSERT_EQ(socks.size(), 1u);
  // Attached first to take the sysop's keys, which leaves the raw connection below as a mere
  // watcher.
  Door* sysop = AttachedSpy();
  ASSERT_NE(sysop, nullptr);
  const int fd = ConnectRaw(socks[0]);
  ASSERT_GE(fd, 0);
  std::atomic<bool> stop{false};
  std::atomic<long> sent{0};
  // From here to the join only EXPECT is used: an ASSERT would return with the thread still
  // running, and destroying a joinable std::thread ends the whole program. The length is given for
  // each seven-byte message because it contains a null byte, at which the string would otherwise
  // stop.
  std::thread flood([&] {
    std::string burst;
    for (int i = 0; i < 1000; ++i)
      burst += std::string(
          "K\x04\x00"
          "xxxx",
          7);
    while (!stop) {
      // Blocks while the socket is full, so the count grows only as fast as the door reads.
      // Without MSG_NOSIGNAL, sending to a door that has quit would raise SIGPIPE and kill the
      // test.
      const ssize_t n = send(fd, burst.data(), burst.size(), MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += n;
    }
  });
  for (int i = 0; i < 100 && sent < 1000000; ++i) Pump(door, 20);
  EXPECT_TRUE(Turn("5", 'u')) << Dump(door);
  EXPECT_TRUE(Turn("3", 'o')) << Dump(door);
  EXPECT_GT(sent.load(), 1000000) << "the door kept reading the flood";
  EXPECT_EQ(Quit(), 0);
  stop = true;
  // Wakes a send that is still blocked, so the join cannot hang. The descriptor is closed only
  // after the join, when the thread can no longer use it.
  shutdown(fd, SHUT_RDWR);
  flood.join();
  close(fd);
}

// A spy's terminal made smaller than 80 x 25 shows what the door's own
// console would: the bottom rows, the status bar on its last two, and the
// left columns, never past its edges.
TEST_F(SpyTest, ASmallTerminalShowsTheBottomRowsAndTheLeftColumns) {
  StartCaller();
  Door* s = AttachedSpy();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(Send(s, kF3));
  ASSERT_TRUE(WaitRow(s, 25, "Flags:  A:[")) << Dump(s);
  winsize ws{};
  ws.ws_row = 20;
  ws.ws_col = 60;
  ASSERT_EQ(ioctl(s->master, TIOCSWINSZ, &ws), 0);  // and SIGWINCH to the spy
  // With 20 rows in place of 25 the top five are cut off: row 25 appears on row 20, 24 on 19 and
  // 23 on 18. Row 21 and column 68 lie outside the 20 x 60 terminal, so nothing may be drawn
  // there.
  EXPECT_TRUE(WaitRow(s, 20, "Flags:  A:[")) << Dump(s);
  EXPECT_NE(Row(s, 19).find("Program started on"), std::string::npos) << Dump(s);
  EXPECT_NE(Row(s, 18).find("Player: Jane Doe"), std::string::npos) << Dump(s);
  EXPECT_EQ(Row(s, 20).find("Snoop"), std::string::npos) << "column 68 is past the edge";
  EXPECT_EQ(Row(s, 21).find_first_not_of(' '), std::string::npos) << Dump(s);
  EXPECT_EQ(Quit(), 0);
}

}  // namespace
}  // namespace lotrin::e2e
