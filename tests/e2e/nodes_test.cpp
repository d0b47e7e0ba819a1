// Several nodes on one door directory: the date file held by another node
// while the door starts, many nodes settling into the turns file at the same
// moment, and one caller on two nodes the same day. Every run is the built
// door on a pty with the clock frozen at 2026-12-20 10:17:05; with that clock
// the first turns roll 1+3, 1+4, 3+1, so a bet on "under" wins each of them.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "door_fixture.h"

#ifndef LOTRIN_SHAREHOLD
#error "LOTRIN_SHAREHOLD must name the share-hold helper"
#endif

extern char** environ;

namespace lotrin::e2e {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr const char* kStrace = "/usr/bin/strace";

int MsLeft(SteadyClock::time_point deadline) {
  auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// ---------------------------------------------------------------------------
// Another node holding a file: lotrin_sharehold on two pipes. It says "held"
// once it has the file; with a hold time of 0 it keeps the file until its
// standard input is closed.
// ---------------------------------------------------------------------------

struct Holder {
  pid_t pid = -1;
  int in = -1;   // its standard input; closing it releases the file
  int out = -1;  // its standard output
  int exitStatus = -1;
};

void CloseFd(int& fd) {
  if (fd >= 0 && close(fd) != 0) ADD_FAILURE() << "close: " << std::strerror(errno);
  fd = -1;
}

// Reads the holder's output until it has said "held" (true), or it ended or
// the deadline passed (false).
bool WaitHeld(Holder& h, int timeoutMs) {
  std::string got;
  auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
  while (got.find("held\n") == std::string::npos) {
    pollfd p{h.out, POLLIN, 0};
    int r = poll(&p, 1, MsLeft(deadline));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    char buf[64];
    ssize_t n = read(h.out, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return true;
}

// Starts the holder on path in mode; hold 0 keeps it until Release.
bool StartHolder(Holder& h, const std::string& path, const char* mode, int holdMs) {
  int in[2];
  int out[2];
  if (pipe2(in, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return false;
  }
  if (pipe2(out, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    CloseFd(in[0]);
    CloseFd(in[1]);
    return false;
  }
  posix_spawn_file_actions_t fa;
  bool ok = posix_spawn_file_actions_init(&fa) == 0;
  ok = ok && posix_spawn_file_actions_adddup2(&fa, in[0], 0) == 0;
  ok = ok && posix_spawn_file_actions_adddup2(&fa, out[1], 1) == 0;
  std::string prog = LOTRIN_SHAREHOLD;
  std::string ms = std::to_string(holdMs);
  std::string file = path;
  std::string how = mode;
  char* argv[] = {prog.data(), file.data(), how.data(), ms.data(), nullptr};
  int rc = ok ? posix_spawn(&h.pid, prog.c_str(), &fa, nullptr, argv, environ) : -1;
  if (ok) posix_spawn_file_actions_destroy(&fa);
  CloseFd(in[0]);
  CloseFd(out[1]);
  h.in = in[1];
  h.out = out[0];
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << prog << ": "
                  << (rc > 0 ? std::strerror(rc) : "file actions");
    h.pid = -1;
    return false;
  }
  if (!WaitHeld(h, 10000)) {
    ADD_FAILURE() << "the holder did not take " << path << " (" << mode << ")";
    return false;
  }
  return true;
}

void Release(Holder& h) {
  CloseFd(h.in);
}

// Waits for the holder to end (its output closes when it exits); killed at
// the deadline. Returns its exit status, -1 if it had to be killed.
int ReapHolder(Holder& h, int timeoutMs = 10000) {
  if (h.pid < 0) return h.exitStatus;
  Release(h);
  auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
  bool ended = false;
  while (h.out >= 0 && !ended) {
    pollfd p{h.out, POLLIN, 0};
    int r = poll(&p, 1, MsLeft(deadline));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    char buf[64];
    ssize_t n = read(h.out, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    ended = n <= 0;
  }
  if (!ended) kill(h.pid, SIGKILL);
  int status = 0;
  pid_t r;
  while ((r = waitpid(h.pid, &status, 0)) < 0 && errno == EINTR) {
  }
  h.exitStatus = (ended && r == h.pid && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
  h.pid = -1;
  CloseFd(h.out);
  return h.exitStatus;
}

// ---------------------------------------------------------------------------
// Watching who opens files in the door directory.
// ---------------------------------------------------------------------------

// Waits until `name` in the directory watched by ifd has been opened `count`
// times; *first is when the first open was seen. The watch must report
// closes too: opens and closes alternate, so the kernel never merges two
// opens into one event.
bool WaitOpens(int ifd, const std::string& name, int count, int timeoutMs,
               SteadyClock::time_point* first) {
  auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
  int seen = 0;
  for (;;) {
    pollfd p{ifd, POLLIN, 0};
    int r = poll(&p, 1, MsLeft(deadline));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      ADD_FAILURE() << name << " opened " << seen << " times, not " << count;
      return false;
    }
    alignas(inotify_event) char buf[4096];
    ssize_t n = read(ifd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      ADD_FAILURE() << "read from inotify: " << std::strerror(errno);
      return false;
    }
    for (ssize_t at = 0; at < n;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
      if ((ev->mask & IN_OPEN) && ev->len > 0 && name == ev->name) {
        if (seen == 0) *first = SteadyClock::now();
        if (++seen >= count) return true;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
    }
  }
}

// ---------------------------------------------------------------------------
// The moves of a caller on one door among several.
// ---------------------------------------------------------------------------

// One winning turn of one coin: P, stake 1, under; back at the menu.
bool WinOneCoin(Door* d) {
  if (!Send(d, "p") || !WaitText(d, "Enter number of coins to wager")) return false;
  if (!Send(d, "1\r") || !WaitText(d, "Betting on")) return false;
  if (!Send(d, "u") || !WaitRow(d, 2, "Paying 2 Coins")) return false;
  return AtMenu(d, kAmongMany);
}

// The turns count on row 23 (the field at its start).
std::string TurnsShown(Door* d) {
  return Row(d, 23).substr(0, 8);
}

class NodesTest : public DoorTest {
 protected:
  void TearDown() override {
    for (Door* d : doors) CloseDoor(d);
    doors.clear();
    if (holder.pid >= 0) ReapHolder(holder, 100);
    DoorTest::TearDown();
  }

  Door* StartOn(const NodeDir& on, int n) {
    Door* d = StartDoor(on, {"2", "60", "20", "/N" + std::to_string(n)}, clock);
    doors.push_back(d);
    return d;
  }

  std::vector<Door*> doors;
  Holder holder;
};

// One strace line: the process, the time in seconds, the call.
struct Traced {
  double at;
  std::string call;
};

std::vector<Traced> TraceOf(const std::string& log, const std::string& naming) {
  std::vector<Traced> out;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find(naming) == std::string::npos) continue;
    std::istringstream fields(line);
    long pid = 0;
    Traced t{0, {}};
    if (!(fields >> pid >> t.at)) continue;
    fields >> std::ws;
    std::getline(fields, t.call);
    out.push_back(t);
  }
  return out;
}

// The date file held deny-write by another node for the whole start: the
// door makes its 50 attempts, each with the sharing retries about a
// millisecond apart, then gives up on the reset. Yesterday's turns stay.
TEST_F(NodesTest, DateFileHeldByAnotherNodeSkipsTheReset) {
  if (access(kStrace, X_OK) != 0) GTEST_SKIP() << kStrace << " is not installed";
  const std::string lib = FakeTimeLibrary();
  ASSERT_FALSE(lib.empty()) << "libfaketime is needed";
  WriteFile(DoorFile("Lotrin.DTE"), kDay19Dec2026);
  WriteFile(DoorFile("Lotrin.TRN"), "Jane Doe:19\r\n");
  ASSERT_TRUE(StartHolder(holder, DoorFile("Lotrin.DTE"), "rw-denywrite", 0));

  // strace itself runs on the real clock (its time stamps are the measure);
  // only the door gets the preload.
  const std::string log = node.root + "/strace.log";
  door = StartDoor(node,
                   {"-f", "-ttt", "-y", "-e", "trace=openat,fcntl", "-E", "LD_PRELOAD=" + lib, "-o",
                    log, node.doorDir + "lotrin", "2", "60", "20"},
                   clock, {{"LD_PRELOAD", ""}}, kStrace);
  ASSERT_TRUE(AtMenu(30000)) << Dump(door);
  EXPECT_EQ(TurnsShown(door), "  19    ") << Dump(door);
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.DTE")), kDay19Dec2026);
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), "Jane Doe:19\r\n");
  EXPECT_EQ(ReapHolder(holder), 0);
  EXPECT_EQ(Quit(), 0) << Dump(door);
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.DTE")), kDay19Dec2026)
      << "the settlement leaves the date file alone";
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), "Jane Doe:19\r\n");

  // Every attempt opens the file once and is refused on its sharing check,
  // which is made 1 + 8 times on that descriptor, about 1 ms apart, before
  // the open answers 5: at least 50 opens and 450 lock calls, spread over
  // at least 400 ms of delays.
  std::vector<Traced> dte = TraceOf(ReadFile(log), "Lotrin.DTE");
  std::size_t opens = 0, lockCalls = 0;
  double first = 0, last = 0;
  for (const Traced& t : dte) {
    bool open = t.call.rfind("openat(", 0) == 0;
    bool lock = t.call.rfind("fcntl(", 0) == 0;
    if (open) ++opens;
    if (lock) ++lockCalls;
    if ((open || lock) && first == 0) first = t.at;
    if (open || lock) last = t.at;
  }
  EXPECT_GE(opens, 50u) << "the door's own attempts";
  EXPECT_GE(lockCalls, 50u * 9) << "each attempt checks the other node's hold 1 + 8 times";
  EXPECT_GE(last - first, 0.400) << "8 delays of about 1 ms in each of 50 attempts";
}

// Two doors starting on a new day together: the first to open the date
// file is held up before it takes the file (8 s at its first lock call on
// it), and meanwhile the second starts, plays a turn and settles. The day is
// cleared once, and the turn settled after that stays: a door never goes by
// the date of a file another door has replaced since it opened it, nor
// clears a day's files after a settlement into them.
TEST_F(NodesTest, NewDayStartedByTwoDoorsAtOnceIsClearedOnce) {
  if (access(kStrace, X_OK) != 0) GTEST_SKIP() << kStrace << " is not installed";
  const std::string lib = FakeTimeLibrary();
  ASSERT_FALSE(lib.empty()) << "libfaketime is needed";
  WriteFile(DoorFile("Lotrin.DTE"), kDay19Dec2026);
  WriteFile(DoorFile("Lotrin.TRN"), "Jane Doe:19\r\nBob Smith:7\r\n");
  const NodeDir one = OtherNode(1, "JANE", "DOE", "Jane Doe");
  const NodeDir two = OtherNode(2, "BOB", "SMITH", "Bob Smith");
  const int ifd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(ifd, 0) << std::strerror(errno);
  ASSERT_GE(inotify_add_watch(ifd, node.doorDir.c_str(), IN_OPEN | IN_CLOSE), 0)
      << std::strerror(errno);
  Door* held =
      StartDoor(two,
                {"-f", "-e", "trace=fcntl", "-e", "inject=fcntl:delay_enter=8s:when=1", "-P",
                 DoorFile("Lotrin.DTE"), "-E", "LD_PRELOAD=" + lib, "-o", node.root + "/strace.log",
                 two.doorDir + "lotrin", "2", "60", "20", "/N2"},
                clock, {{"LD_PRELOAD", ""}}, kStrace);
  doors.push_back(held);
  SteadyClock::time_point opened{};
  const bool seen = WaitOpens(ifd, "Lotrin.DTE", 1, 20000, &opened);
  EXPECT_EQ(close(ifd), 0);
  ASSERT_TRUE(seen) << "the door never opened the date file" << Dump(held);

  door = StartOn(one, 1);
  ASSERT_TRUE(AtMenu(30000)) << Dump(door);
  ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
  EXPECT_EQ(Quit(), 0) << Dump(door);
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), "Jane Doe:1\r\n");
  door = held;
  ASSERT_TRUE(AtMenu(30000)) << Dump(door);
  EXPECT_EQ(TurnsShown(door), "  0     ") << Dump(door);
  ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
  EXPECT_EQ(Quit(), 0) << Dump(door);
  door = nullptr;
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), "Jane Doe:1\r\nBob Smith:1\r\n")
      << "the turn settled after the day was cleared is kept";
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.DTE")), kDay20Dec2026);
}

// The other node lets go while the door is still retrying: the door gets in
// and clears the day. The hold lasts until the door has been refused 25
// times (its opens of the date file, seen through inotify) and at least
// 150 ms since its first attempt. The door's 50 attempts with their sharing
// retries take over 400 ms, and the 25 left after the 25th over 200 ms, so
// it is still at it when the file is free; a door that does not wait between
// its retries has given up by then.
TEST_F(NodesTest, DateFileReleasedDuringTheRetriesResets) {
  WriteFile(DoorFile("Lotrin.DTE"), kDay19Dec2026);
  WriteFile(DoorFile("Lotrin.TRN"), "Jane Doe:19\r\n");
  WriteFile(DoorFile("Lotrin.USR"), "JANE DOE\r\n");
  ASSERT_TRUE(StartHolder(holder, DoorFile("Lotrin.DTE"), "rw-denywrite", 0));
  int ifd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(ifd, 0) << std::strerror(errno);
  ASSERT_GE(inotify_add_watch(ifd, node.doorDir.c_str(), IN_OPEN | IN_CLOSE), 0)
      << std::strerror(errno);
  Start();
  SteadyClock::time_point first{};
  bool refused = WaitOpens(ifd, "Lotrin.DTE", 25, 20000, &first);
  if (refused) Pump(door, MsLeft(first + std::chrono::milliseconds(150)));
  Release(holder);
  EXPECT_EQ(close(ifd), 0);
  ASSERT_TRUE(refused) << "the door stopped trying the date file" << Dump(door);
  EXPECT_EQ(ReapHolder(holder), 0);
  ASSERT_TRUE(AtMenu()) << Dump(door);
  EXPECT_EQ(TurnsShown(door), "  0     ") << Dump(door);
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.DTE")), kDay20Dec2026);
  EXPECT_FALSE(Exists(DoorFile("Lotrin.TRN")));
  EXPECT_FALSE(Exists(DoorFile("Lotrin.USR")));
  EXPECT_EQ(Quit(), 0) << Dump(door);
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), "Jane Doe:0\r\n");
}

// Twenty nodes settle at the same moment into one turns file: every
// caller's line is there once, nothing is left over from the replacement,
// and each node has its own log and drop files.
TEST_F(NodesTest, TwentyNodesSettleAtOnce) {
  constexpr int kNodes = 20;
  std::vector<NodeDir> nodes;
  for (int n = 1; n <= kNodes; ++n) {
    const std::string num = "NUMBER" + TwoDigits(n);
    nodes.push_back(OtherNode(n, "USER", num, "User Number" + TwoDigits(n)));
  }
  for (int n = 1; n <= kNodes; ++n) ASSERT_NE(StartOn(nodes[Nth(n)], n), nullptr);
  for (int n = 1; n <= kNodes; ++n) {
    Door* d = doors[Nth(n)];
    ASSERT_TRUE(e2e::AtMenu(d, kAmongMany)) << "node " << n << Dump(d);
    ASSERT_TRUE(WinOneCoin(d)) << "node " << n << Dump(d);
  }
  for (int n = 1; n <= kNodes; ++n)
    ASSERT_TRUE(AskQuit(doors[Nth(n)])) << "node " << n << Dump(doors[Nth(n)]);
  // The answers go out back to back; the doors settle together.
  for (Door* d : doors) ASSERT_TRUE(Send(d, "y"));
  for (int n = 1; n <= kNodes; ++n) {
    Door* d = doors[Nth(n)];
    EXPECT_EQ(WaitExit(d, 60000), 0) << "node " << n << Dump(d);
    EXPECT_NE(Screen(d).find("Your winnings are: 2 minutes"), std::string::npos)
        << "node " << n << Dump(d);
  }

  std::vector<std::string> lines = Lines(ReadFile(DoorFile("Lotrin.TRN")));
  std::multiset<std::string> got(lines.begin(), lines.end());
  std::multiset<std::string> want;
  for (int n = 1; n <= kNodes; ++n) want.insert("User Number" + TwoDigits(n) + ":1");
  EXPECT_EQ(got, want) << ReadFile(DoorFile("Lotrin.TRN"));
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(kNodes));

  std::set<std::string> allowed = {"lotrin",     "Lotrin.ANS", "Lotrin.ASC", "Lotrin.Hlp",
                                   "Lotrin.DTE", "Lotrin.TRN", "Lotrin.LCK"};
  for (int n = 1; n <= kNodes; ++n) allowed.insert("LT_" + TwoDigits(n) + ".LOG");
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(node.doorDir, ec)) {
    std::string name = entry.path().filename().string();
    EXPECT_TRUE(allowed.count(name)) << "left in the door directory: " << name;
  }
  EXPECT_FALSE(ec) << ec.message();

  for (int n = 1; n <= kNodes; ++n) {
    const std::string tag = TwoDigits(n);
    EXPECT_EQ(ReadFile(DoorFile("LT_" + tag + ".LOG")),
              "12-20-2026 10:17 User Number" + tag + ":\r\n--1 turns, Won 2 minutes\r\n")
        << "node " << n;
    std::vector<std::string> drop = Lines(ReadFile(nodes[Nth(n)].nodeDir + "DORINFO1.DEF"));
    ASSERT_EQ(drop.size(), 12u) << "node " << n;
    EXPECT_EQ(drop[7], "NUMBER" + tag) << "node " << n;
    EXPECT_EQ(drop[11], "62") << "node " << n << ": one coin of 2 minutes won";
  }
}

// The same caller on ten nodes at once, one turn each, all settling at the
// same moment: the turns file counts the ten turns.
TEST_F(NodesTest, SameCallerOnTenNodesAtOnce) {
  constexpr int kNodes = 10;
  WriteFile(DoorFile("Lotrin.TRN"), "Someone Else:7\r\n");
  std::vector<NodeDir> nodes;
  for (int n = 1; n <= kNodes; ++n) nodes.push_back(OtherNode(n, "JANE", "DOE", "Jane Doe"));
  for (int n = 1; n <= kNodes; ++n) ASSERT_NE(StartOn(nodes[Nth(n)], n), nullptr);
  for (int n = 1; n <= kNodes; ++n) {
    Door* d = doors[Nth(n)];
    ASSERT_TRUE(e2e::AtMenu(d, kAmongMany)) << "node " << n << Dump(d);
    EXPECT_EQ(TurnsShown(d), "  0     ") << "node " << n << Dump(d);
    ASSERT_TRUE(WinOneCoin(d)) << "node " << n << Dump(d);
    ASSERT_TRUE(AskQuit(d)) << "node " << n << Dump(d);
  }
  for (Door* d : doors) ASSERT_TRUE(Send(d, "y"));
  for (int n = 1; n <= kNodes; ++n) EXPECT_EQ(WaitExit(doors[Nth(n)], 60000), 0) << "node " << n;
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), "Someone Else:7\r\nJane Doe:10\r\n");
}

// One caller on two nodes the same day: a run starts with the turns the
// earlier runs settled, and the turns file keeps one line for the caller,
// holding every turn settled: each settlement adds its own run's turns to
// the count the file holds by then.
TEST_F(NodesTest, SameCallerOnTwoNodes) {
  WriteFile(DoorFile("Lotrin.TRN"), "Someone Else:7\r\n");
  NodeDir one = OtherNode(1, "JANE", "DOE", "Jane Doe");
  NodeDir two = OtherNode(2, "JANE", "DOE", "Jane Doe");

  Door* a = StartOn(one, 1);
  ASSERT_TRUE(e2e::AtMenu(a, kAmongMany)) << Dump(a);
  EXPECT_EQ(TurnsShown(a), "  0     ") << Dump(a);
  ASSERT_TRUE(WinOneCoin(a) && WinOneCoin(a)) << Dump(a);
  ASSERT_TRUE(AskQuit(a) && Send(a, "y"));
  ASSERT_EQ(WaitExit(a), 0) << Dump(a);
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), "Someone Else:7\r\nJane Doe:2\r\n");

  // Both nodes start from the settled 2; node 1 adds its 1, node 2 its 2.
  Door* b = StartOn(two, 2);
  OtherNode(1, "JANE", "DOE", "Jane Doe");  // node 1's drop files anew
  Door* c = StartOn(one, 1);
  ASSERT_TRUE(e2e::AtMenu(b, kAmongMany)) << Dump(b);
  ASSERT_TRUE(e2e::AtMenu(c, kAmongMany)) << Dump(c);
  EXPECT_EQ(TurnsShown(b), "  2     ") << Dump(b);
  EXPECT_EQ(TurnsShown(c), "  2     ") << Dump(c);
  ASSERT_TRUE(WinOneCoin(b) && WinOneCoin(b)) << Dump(b);
  ASSERT_TRUE(WinOneCoin(c)) << Dump(c);
  ASSERT_TRUE(AskQuit(c) && Send(c, "y"));
  ASSERT_EQ(WaitExit(c), 0) << Dump(c);
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), "Someone Else:7\r\nJane Doe:3\r\n");
  ASSERT_TRUE(AskQuit(b) && Send(b, "y"));
  ASSERT_EQ(WaitExit(b), 0) << Dump(b);
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), "Someone Else:7\r\nJane Doe:5\r\n");
  EXPECT_EQ(ReadFile(DoorFile("LT_02.LOG")),
            "12-20-2026 10:17 Jane Doe:\r\n--4 turns, Won 4 minutes\r\n");
  EXPECT_EQ(ReadFile(DoorFile("LT_01.LOG")),
            "12-20-2026 10:17 Jane Doe:\r\n--2 turns, Won 4 minutes\r\n"
            "12-20-2026 10:17 Jane Doe:\r\n--3 turns, Won 2 minutes\r\n");
}

// ---------------------------------------------------------------------------
// Locks that another node, or another program, keeps
// ---------------------------------------------------------------------------

const std::string kErrHeader = "Error Log Generated by Lotrin v3.0 On Node 01\r\n \r\n";
const std::string kStamp = " ! 12-20-26  10:17:05   ";
const std::string kWonTen = "12-20-2026 10:17 Jane Doe:\r\n--1 turns, Won 10 minutes\r\n";
const std::string kNotSettled = "Sorry, your game could not be settled: your time is as it was.";

bool Shown(Door* d, const std::string& text) {
  return Screen(d).find(text) != std::string::npos;
}

// The turns file's lock kept by another node past the door's wait: nothing
// of the settlement is committed (the caller's time stays as the BBS gave
// it, no turn is counted), the caller is told so, and the run ends with
// the kit's lock time-out, logged and shown to the sysop with the lock
// file named.
TEST_F(NodesTest, TurnsLockKeptByAnotherNode) {
  ASSERT_TRUE(StartHolder(holder, DoorFile("Lotrin.LCK"), "lock", 30000));
  Start();
  ASSERT_TRUE(AtMenu()) << Dump(door);
  ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
  EXPECT_EQ(Quit(), 9) << Dump(door);
  const std::string line =
      kStamp + "File Lock Timeout: " + DoorFile("Lotrin.LCK") + " (kept by another node)";
  std::string shown = Screen(door);
  std::erase(shown, '\n');
  EXPECT_NE(shown.find(line), std::string::npos) << line << Dump(door);
  EXPECT_TRUE(Shown(door, kNotSettled)) << Dump(door);
  EXPECT_FALSE(Shown(door, "The House Says:")) << Dump(door);
  ExpectBbsTime(60, 15, "60");
  EXPECT_FALSE(Exists(DoorFile("Lotrin.TRN")));
  EXPECT_EQ(ReadFile(DoorFile("LT_01.ERR")), kErrHeader + line + "\r\n\r\n");
  EXPECT_EQ(ReadFile(DoorFile("LT_01.LOG")), kWonTen);
}

// The wait for that lock is part of the settlement: a caller who hangs up
// in it is settled all the same, with the turn counted once the other node
// lets go (the wait goes on at its pace), and the run then ends with
// carrier lost. A lock kept past the wait ends it as it would with the
// caller there: nothing settled.
struct LockHangUpCase {
  const char* name;
  bool released;  // the other node lets go after the hang-up
  int exitCode;
  const char* turns;  // "": no turns file
  std::string reason;
};
class HangUpWhileWaitingForTheTurnsLock : public NodesTest,
                                          public ::testing::WithParamInterface<LockHangUpCase> {};

TEST_P(HangUpWhileWaitingForTheTurnsLock, SettlesAllTheSame) {
  const LockHangUpCase& c = GetParam();
  dorinfo.port = "COM1";
  WriteDrop();
  ASSERT_TRUE(StartHolder(holder, DoorFile("Lotrin.LCK"), "lock", 0));
  RemoteOptions opt;
  opt.line = LineSetup::kSocketPair;
  door = StartRemote(node, {"2", "60", "20"}, opt, clock).caller;
  ASSERT_NE(door, nullptr);
  ASSERT_TRUE(AtMenu()) << Dump(door);
  ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
  ASSERT_TRUE(AskQuit(door) && Send(door, "y"));
  // The player log is written just before the lock is asked for.
  const std::string log = DoorFile("LT_01.LOG");
  for (int i = 0; i < 200 && !(Exists(log) && ReadFile(log) == kWonTen); ++i) Pump(door, 20);
  ASSERT_TRUE(Exists(log));
  ASSERT_EQ(ReadFile(log), kWonTen);
  HangUpCaller(door);
  // Well inside the door's wait of 5000 attempts a millisecond apart: a
  // wait that stopped pacing itself once the caller had gone would have
  // given up by now.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  if (c.released) Release(holder);
  EXPECT_EQ(WaitExit(door, 20000), c.exitCode);
  if (c.released) {
    ExpectBbsTime(70, 5, "70");
  } else {
    ExpectBbsTime(60, 15, "60");
  }
  EXPECT_EQ(Exists(DoorFile("Lotrin.TRN")) ? ReadFile(DoorFile("Lotrin.TRN")) : "", c.turns);
  const std::string reason =
      c.released ? c.reason : c.reason + ": " + DoorFile("Lotrin.LCK") + " (kept by another node)";
  EXPECT_EQ(ReadFile(DoorFile("LT_01.ERR")), kErrHeader + kStamp + reason + "\r\n\r\n");
  EXPECT_EQ(ReadFile(log), kWonTen);
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, HangUpWhileWaitingForTheTurnsLock,
    ::testing::Values(LockHangUpCase{"LockLetGo", true, 1, "Jane Doe:1\r\n", "Carrier Lost"},
                      LockHangUpCase{"LockKept", false, 9, "", "File Lock Timeout"}),
    ByName());

// The day's files failing in the settlement: a directory that took the
// lock file's place during the game, or another program's lock on the
// turns file that outlasts the door's attempts. The turns cannot be
// counted, so nothing is: the caller's time stays as the BBS gave it, the
// caller is told so, the run ends with exit code 12 and the error log
// names the file.
struct DayFileCase {
  const char* name;
  const char* file;
  bool directory;     // else another program locks the whole file
  const char* cause;  // what the exit line says of it
};
class DayFileAtQuit : public NodesTest, public ::testing::WithParamInterface<DayFileCase> {};

TEST_P(DayFileAtQuit, IsExitCode12WithNothingSettled) {
  const DayFileCase& c = GetParam();
  WriteFile(DoorFile("Lotrin.TRN"), "Someone:3\r\n");
  Start();
  ASSERT_TRUE(AtMenu()) << Dump(door);
  ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
  const std::string path = DoorFile(c.file);
  if (c.directory) {
    ::unlink(path.c_str());  // the lock file the start made, if any
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  } else {
    ASSERT_TRUE(StartHolder(holder, path, "lock", 0));
  }
  EXPECT_EQ(Quit(), 12) << Dump(door);
  const std::string line = kStamp + "Day File Write Error: " + path + " (" + c.cause + ")";
  std::string shown = Screen(door);
  std::erase(shown, '\n');
  EXPECT_NE(shown.find(line), std::string::npos) << line << Dump(door);
  if (!c.directory) {
    EXPECT_EQ(ReapHolder(holder), 0);
  }
  EXPECT_TRUE(Shown(door, kNotSettled)) << Dump(door);
  ExpectBbsTime(60, 15, "60");
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), "Someone:3\r\n");
  EXPECT_EQ(ReadFile(DoorFile("LT_01.ERR")), kErrHeader + line + "\r\n\r\n");
  EXPECT_EQ(ReadFile(DoorFile("LT_01.LOG")), kWonTen) << "no run-time error";
}

INSTANTIATE_TEST_SUITE_P(Nodes, DayFileAtQuit,
                         ::testing::Values(DayFileCase{"TurnsLockBecameADirectory", "Lotrin.LCK",
                                                       true, "a directory"},
                                           DayFileCase{"TurnsFileLockedByAnotherProgram",
                                                       "Lotrin.TRN", false, "File access denied"}),
                         ByName());

// Another program's lock on the whole turns file, kept for good: the door
// never waits on it in the kernel. Its attempts to read the file run out
// (exit code 11, the turns file that cannot be had), and a signal or a
// hang-up during them ends the run at once.
struct ForeignLockCase {
  const char* name;
  int how;  // 0 nothing, 1 SIGTERM, 2 the caller hangs up
  int exitCode;
};
class ForeignLockOnTheTurnsFile : public NodesTest,
                                  public ::testing::WithParamInterface<ForeignLockCase> {};

TEST_P(ForeignLockOnTheTurnsFile, NeverHangsTheDoor) {
  const ForeignLockCase& c = GetParam();
  WriteFile(DoorFile("Lotrin.TRN"), "Jane Doe:3\r\n");
  ASSERT_TRUE(StartHolder(holder, DoorFile("Lotrin.TRN"), "lock", 0));
  int ifd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(ifd, 0) << std::strerror(errno);
  ASSERT_GE(inotify_add_watch(ifd, node.doorDir.c_str(), IN_OPEN | IN_CLOSE), 0)
      << std::strerror(errno);
  if (c.how == 2) {
    dorinfo.port = "COM1";
    WriteDrop();
    RemoteOptions opt;
    opt.line = LineSetup::kSocketPair;
    door = StartRemote(node, {"2", "60", "20"}, opt, clock).caller;
  } else {
    Start();
  }
  ASSERT_NE(door, nullptr);
  SteadyClock::time_point first{};
  // The first open is the start's check that the file can be written
  // (it minds no lock); the second is the first attempt to read it. A
  // signal or a hang-up is sent at the first, so that it lands before the
  // attempts run out however slowly this test is scheduled: whenever the
  // door sees it, in the attempts or on the way to them, the run ends.
  const bool opened = WaitOpens(ifd, "Lotrin.TRN", c.how == 0 ? 2 : 1, 20000, &first);
  EXPECT_EQ(close(ifd), 0);
  ASSERT_TRUE(opened) << Dump(door);
  if (c.how == 1) Signal(door, SIGTERM);
  if (c.how == 2) HangUpCaller(door);
  EXPECT_EQ(WaitExit(door, 15000), c.exitCode) << Dump(door);
  EXPECT_EQ(ReapHolder(holder), 0);
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), "Jane Doe:3\r\n");
  ExpectBbsTime(60, 15, "60");
  if (c.exitCode == 11) {
    // The turns file is named; no title screen is missing.
    const std::string line =
        kStamp + "11: " + DoorFile("Lotrin.TRN") + " (File access denied)\r\n\r\n";
    EXPECT_EQ(ReadFile(DoorFile("LT_01.ERR")), kErrHeader + line);
    EXPECT_EQ(Screen(door).find("Missing ANSI or ASCII File!"), std::string::npos) << Dump(door);
  }
}

INSTANTIATE_TEST_SUITE_P(Nodes, ForeignLockOnTheTurnsFile,
                         ::testing::Values(ForeignLockCase{"AttemptsRunOut", 0, 11},
                                           ForeignLockCase{"Sigterm", 1, 1},
                                           ForeignLockCase{"CallerHangsUp", 2, 1}),
                         ByName());

}  // namespace
}  // namespace lotrin::e2e
