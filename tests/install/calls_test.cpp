// Calls in a row on one node directory, through the installed wrapper: each
// caller gets the name, minutes and line of the drop file the BBS wrote for
// that call, never what the wrapper or the door left from the call before,
// also when that call was killed (the door in the middle of the game, the
// wrapper at any of its file steps).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "installed.h"

namespace lotrin::install {
namespace {

using namespace lotrin::e2e;

// bytes with line n (1-based) set to text, its line end kept.
std::string WithLine(const std::string& bytes, std::size_t n, const std::string& text) {
  std::size_t start = 0;
  for (std::size_t i = 1; i < n; ++i) start = bytes.find('\n', start) + 1;
  std::size_t end = bytes.find('\n', start);
  if (end > start && bytes[end - 1] == '\r') --end;
  return bytes.substr(0, start) + text + bytes.substr(end);
}

struct Caller {
  std::string first, last;
  int minutes;
  std::string Name() const { return first + " " + last; }
};
const Caller kMary{"Mary", "Modem", 45};
const Caller kOther{"Other", "Person", 20};
const Caller kThird{"Third", "Caller", 33};

// How a BBS hands over a call: the drop files it writes for the caller.
enum class Kind {
  kDoorSys,         // Mystic (DG): DOOR.SYS
  kDoor32,          // DOOR32.SYS of a telnet caller, socket handle 5
  kDoor32Record,    // DOOR32.SYS and a RemoteAccess record of the BBS's own
  kDorinfo3,        // ENiGMA on node 3: DORINFO3.DEF, deleted after the call
  kDorinfo1,        // Synchronet: DORINFO1.DEF and its 903-byte record
  kDorinfo1Alone,   // WWIV, lotrin-serial: DORINFO1.DEF and no record
  kDorinfo1Record,  // DORINFO1.DEF and a 2363-byte record, both the BBS's
};
struct Bbs {
  const char* name;
  Kind kind;
  std::string source;  // the drop file the wrapper reads
  std::string node;
};
void PrintTo(const Bbs& b, std::ostream* os) {
  *os << b.name;
}

const Bbs kBbses[] = {
    {"DoorSys", Kind::kDoorSys, "DOOR.SYS", "1"},
    {"Door32", Kind::kDoor32, "DOOR32.SYS", "1"},
    {"Door32WithRecord", Kind::kDoor32Record, "DOOR32.SYS", "1"},
    {"Dorinfo3", Kind::kDorinfo3, "DORINFO3.DEF", "3"},
    {"Dorinfo1", Kind::kDorinfo1, "DORINFO1.DEF", "1"},
    {"Dorinfo1Alone", Kind::kDorinfo1Alone, "DORINFO1.DEF", "1"},
    {"Dorinfo1WithRecord", Kind::kDorinfo1Record, "DORINFO1.DEF", "1"},
};

bool HasRecord(Kind k) {
  return k == Kind::kDoor32Record || k == Kind::kDorinfo1Record;
}
bool BbsDorinfo1(Kind k) {
  return k == Kind::kDorinfo1 || k == Kind::kDorinfo1Alone || k == Kind::kDorinfo1Record;
}

// The RemoteAccess record a BBS of that kind writes for the caller.
std::string BbsRecord(const Caller& c) {
  ExitInfo e;
  e.tmLimit = c.minutes;
  e.elapsed = 7;
  e.userName = c.Name();
  return ExitInfoBytes(e);
}

std::vector<std::pair<std::string, std::string>> DropFiles(Kind k, const Caller& c) {
  const std::string m = std::to_string(c.minutes);
  std::vector<std::pair<std::string, std::string>> files;
  switch (k) {
    case Kind::kDoorSys: {
      std::string s;
      for (const std::string& l : Lines(Sample("mystic/DOOR.SYS"))) s += l + "\r\n";
      s = WithLine(WithLine(s, 10, c.Name()), 19, m);
      files.emplace_back("DOOR.SYS", s);
      break;
    }
    case Kind::kDoor32:
    case Kind::kDoor32Record: {
      std::string s = Sample("mystic/DOOR32.SYS");
      s = WithLine(WithLine(WithLine(s, 6, c.Name()), 7, c.first), 9, m);
      files.emplace_back("DOOR32.SYS", s);
      break;
    }
    case Kind::kDorinfo3: {
      std::string s = Sample("enigma/DORINFO3.DEF");
      s = WithLine(WithLine(WithLine(s, 7, c.first), 8, c.last), 12, m);
      files.emplace_back("DORINFO3.DEF", s);
      break;
    }
    case Kind::kDorinfo1:
    case Kind::kDorinfo1Alone:
    case Kind::kDorinfo1Record: {
      std::string s = Sample("synchronet/DORINFO1.DEF");
      s = WithLine(WithLine(WithLine(s, 7, c.first), 8, c.last), 12, m);
      files.emplace_back("DORINFO1.DEF", s);
      if (k == Kind::kDorinfo1)
        files.emplace_back("EXITINFO.BBS", Sample("synchronet/EXITINFO.BBS"));
      break;
    }
  }
  if (HasRecord(k)) files.emplace_back("EXITINFO.BBS", BbsRecord(c));
  return files;
}

class CallsTest : public InstalledTest {
 protected:
  // The BBS before a call: ENiGMA has deleted its own drop file after the
  // last call; every BBS writes its files for this one.
  void BbsWrites(Kind k, const Caller& c) {
    if (k == Kind::kDorinfo3) ::unlink(NodeFile("DORINFO3.DEF").c_str());
    for (const auto& [name, bytes] : DropFiles(k, c)) WriteFile(NodeFile(name), bytes);
  }

  std::vector<std::string> WrapperArgs(const Bbs& b) const { return {node.nodeDir, b.node}; }
  // A game's caller is on the door's standard I/O, whatever handle the
  // DOOR32.SYS names (the test may hold a descriptor of that number).
  std::vector<std::string> GameArgs(const Bbs& b) const {
    std::vector<std::string> args = WrapperArgs(b);
    if (b.kind == Kind::kDoor32 || b.kind == Kind::kDoor32Record) args.push_back("stdio");
    return args;
  }

  // A call played on the wrapper: one turn of 5 coins (10 minutes), then
  // quit, or the door killed at the menu after that turn.
  void Play(const Bbs& b, const Caller& c, bool kill) {
    door = StartDoor(node, GameArgs(b), {}, {}, in.wrapper);
    ASSERT_NE(door, nullptr);
    door->cp437 = true;
    door->bbsTerminal = true;
    ASSERT_TRUE(AtMenu(door, InstalledWait())) << Dump(door);
    EXPECT_NE(Row(door, 23).find("Player: " + c.Name()), std::string::npos) << Dump(door);
    ASSERT_TRUE(Turn(door, "5", 'u', InstalledWait())) << Dump(door);
    if (kill) {
      ::kill(door->pid, SIGKILL);
      EXPECT_EQ(WaitExit(door), 128 + SIGKILL);
    } else {
      EXPECT_EQ(Quit(door), 0) << Dump(door);
    }
    CloseDoor(door);
    door = nullptr;
  }

  // The drop files the door read for caller c, as it left them after a
  // turn of 10 minutes won or lost (played) or as made (!played).
  void ExpectCallerFiles(const Bbs& b, const Caller& c, bool played) {
    const std::string dorinfo = ReadFile(NodeFile("DORINFO1.DEF"));
    const int now = std::atoi(LineOf(dorinfo, 12).c_str());
    if (played) {
      EXPECT_TRUE(now == c.minutes - 10 || now == c.minutes + 10)
          << c.Name() << " came with " << c.minutes << " minutes, left with " << now;
    } else {
      EXPECT_EQ(now, c.minutes) << dorinfo;
    }
    if (BbsDorinfo1(b.kind)) {
      std::string bbs = DropFiles(b.kind, c)[0].second;
      EXPECT_EQ(dorinfo, WithLine(bbs, 12, std::to_string(now))) << "the BBS's own, taken as it is";
    } else {
      EXPECT_EQ(LineOf(dorinfo, 7) + " " + LineOf(dorinfo, 8), c.Name()) << dorinfo;
    }
    const std::string rec = ReadFile(NodeFile("EXITINFO.BBS"));
    ASSERT_EQ(rec.size(), kExitInfoSize);
    EXPECT_EQ(ExitTmLimit(rec), now);
    if (HasRecord(b.kind)) {
      ExitInfo e;
      e.tmLimit = now;
      e.elapsed = 7 + c.minutes - now;
      e.userName = c.Name();
      EXPECT_EQ(rec, ExitInfoBytes(e)) << "the BBS's record, with the time of this call";
    } else {
      EXPECT_EQ(ExitElapsed(rec), c.minutes - now) << "from zero, not from the call before";
    }
    for (const auto& e : std::filesystem::directory_iterator(node.nodeDir)) {
      const std::string n = e.path().filename().string();
      EXPECT_TRUE(n.rfind(".lotrin-door.", 0) != 0 || n == ".lotrin-door.made")
          << n << " left behind";
    }
  }
};

// ---------------------------------------------------------------------------
// Two callers in a row, the first one's game ended or killed.

class TwoCallers : public CallsTest, public ::testing::WithParamInterface<Bbs> {};

TEST_P(TwoCallers, EachPlaysOnTheirOwnDropFile) {
  const Bbs& b = GetParam();
  for (bool killFirst : {false, true}) {
    SCOPED_TRACE(killFirst ? "the first caller's door killed mid-game" : "the first caller quits");
    std::filesystem::remove_all(node.nodeDir);
    ASSERT_EQ(::mkdir(node.nodeDir.c_str(), 0755), 0);
    BbsWrites(b.kind, kMary);
    ASSERT_NO_FATAL_FAILURE(Play(b, kMary, killFirst));
    BbsWrites(b.kind, kOther);
    ASSERT_NO_FATAL_FAILURE(Play(b, kOther, false));
    ExpectCallerFiles(b, kOther, true);
    for (const auto& [name, bytes] : DropFiles(b.kind, kOther)) {
      if (name != "DORINFO1.DEF" && name != "EXITINFO.BBS") {
        EXPECT_EQ(ReadFile(NodeFile(name)), bytes) << name << " is the BBS's, left as it wrote it";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EachDropFile, TwoCallers, ::testing::ValuesIn(kBbses),
                         [](const ::testing::TestParamInfo<Bbs>& test) {
                           return std::string(test.param.name);
                         });

// A node directory an older wrapper left, which kept no record of what it
// made: its DORINFO1.DEF and RemoteAccess record for the caller before. The
// newer drop file the BBS wrote for this call wins, and the blank record is
// made afresh.
class OlderWrapperLeft : public CallsTest, public ::testing::WithParamInterface<Bbs> {};

TEST_P(OlderWrapperLeft, TheBbsDropFileOfThisCallWins) {
  const Bbs& b = GetParam();
  BbsWrites(b.kind, kMary);
  ASSERT_NO_FATAL_FAILURE(Play(b, kMary, false));
  ASSERT_EQ(::unlink(NodeFile(".lotrin-door.made").c_str()), 0);
  const std::string old = NodeFile("DORINFO1.DEF");
  const timespec hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, old.c_str(), hourAgo, 0), 0);
  BbsWrites(b.kind, kOther);
  ASSERT_NO_FATAL_FAILURE(Play(b, kOther, false));
  ExpectCallerFiles(b, kOther, true);
}

INSTANTIATE_TEST_SUITE_P(EachDropFile, OlderWrapperLeft,
                         ::testing::Values(kBbses[0], kBbses[1], kBbses[3]),
                         [](const ::testing::TestParamInfo<Bbs>& test) {
                           return std::string(test.param.name);
                         });

// ---------------------------------------------------------------------------
// The wrapper killed (SIGKILL to the whole run) just before or just after
// each of its file steps: every file it creates, changes the mode of,
// renames or removes goes through mktemp, chmod, mv and rm, which a stand-in
// first on PATH counts, running the real command and killing the run at the
// k-th. Before the killed call, the one before it made its files and the
// door settled them; after it, the next call is made for the next caller.

class KilledWrapper : public CallsTest, public ::testing::WithParamInterface<Bbs> {
 protected:
  void SetUp() override {
    CallsTest::SetUp();
    shims = node.root + "/shims";
    ASSERT_EQ(::mkdir(shims.c_str(), 0755), 0);
    const std::string shim =
        "#!/bin/sh\n"
        "n=$(($(cat \"$STEP_COUNT\" 2>/dev/null || echo 0) + 1))\n"
        "echo \"$n\" >\"$STEP_COUNT\"\n"
        "real=$(PATH=/usr/bin:/bin command -v \"${0##*/}\")\n"
        "[ \"$n\" = \"$KILL_AT\" ] && [ \"$KILL_WHEN\" = before ] && kill -KILL 0\n"
        "\"$real\" \"$@\"\n"
        "rc=$?\n"
        "[ \"$n\" = \"$KILL_AT\" ] && [ \"$KILL_WHEN\" = after ] && kill -KILL 0\n"
        "exit $rc\n";
    for (const char* cmd : {"mktemp", "chmod", "mv", "rm"}) {
      const std::string p = shims + "/" + cmd;
      WriteFile(p, shim);
      ASSERT_EQ(::chmod(p.c_str(), 0755), 0);
    }
  }

  // A dry run of the wrapper (-n: the files, no door) in its own process
  // group, killed at step k (0: not killed).
  Result Call(const Bbs& b, int k, const std::string& when,
              const std::vector<std::pair<int, int>>& keep = {}) {
    EnvList extra;
    if (k >= 0) {
      const char* path = std::getenv("PATH");
      extra = {{"PATH", shims + ":" + (path ? path : "/usr/bin:/bin")},
               {"STEP_COUNT", node.root + "/steps"},
               {"KILL_AT", std::to_string(k)},
               {"KILL_WHEN", when}};
      ::unlink((node.root + "/steps").c_str());
    }
    std::vector<std::string> argv = {in.wrapper, "-n"};
    for (const std::string& a : WrapperArgs(b)) argv.push_back(a);
    return RunProgram(argv, BaseEnv(node.root, extra), node.root, 20000, keep);
  }

  // The door's settlement of a call that won 10 minutes.
  void DoorSettles() {
    const std::string d = ReadFile(NodeFile("DORINFO1.DEF"));
    const int now = std::atoi(LineOf(d, 12).c_str()) + 10;
    WriteFile(NodeFile("DORINFO1.DEF"), WithLine(d, 12, std::to_string(now)));
    std::string rec = ReadFile(NodeFile("EXITINFO.BBS"));
    ASSERT_EQ(rec.size(), kExitInfoSize);
    const int elapsed = ExitElapsed(rec) - 10;
    rec[kExitTmLimitAt] = static_cast<char>(now & 0xff);
    rec[kExitTmLimitAt + 1] = static_cast<char>(now >> 8);
    rec[kExitElapsedAt] = static_cast<char>(elapsed & 0xff);
    rec[kExitElapsedAt + 1] = static_cast<char>((elapsed >> 8) & 0xff);
    WriteFile(NodeFile("EXITINFO.BBS"), rec);
  }

  // The node directory as the killed call finds it.
  void BeforeTheKilledCall(const Bbs& b) {
    std::filesystem::remove_all(node.nodeDir);
    ASSERT_EQ(::mkdir(node.nodeDir.c_str(), 0755), 0);
    BbsWrites(b.kind, kMary);
    Result r = Call(b, -1, "");
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_NO_FATAL_FAILURE(DoorSettles());
    BbsWrites(b.kind, kOther);
  }

  std::string shims;
};

TEST_P(KilledWrapper, AtAnyFileStepTheNextCallIsRight) {
  const Bbs& b = GetParam();
  ASSERT_NO_FATAL_FAILURE(BeforeTheKilledCall(b));
  Result whole = Call(b, 0, "");
  ASSERT_EQ(whole.status, 0) << whole.output;
  const int steps = std::atoi(ReadFile(node.root + "/steps").c_str());
  // With nothing to make there is still the record to clear.
  ASSERT_GE(steps, HasRecord(b.kind) && BbsDorinfo1(b.kind) ? 1 : 6)
      << "the stand-ins see the wrapper's file steps";
  int sock[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sock), 0);
  for (int k = 1; k <= steps; ++k) {
    for (const char* when : {"before", "after"}) {
      SCOPED_TRACE(std::string("killed ") + when + " file step " + std::to_string(k) + " of " +
                   std::to_string(steps));
      ASSERT_NO_FATAL_FAILURE(BeforeTheKilledCall(b));
      Result killed = Call(b, k, when);
      EXPECT_EQ(killed.status, 128 + SIGKILL) << killed.output;
      BbsWrites(b.kind, kThird);
      // The BBS passes the caller's socket down as handle 5, as its
      // DOOR32.SYS says.
      Result next = Call(b, -1, "", {{sock[1], 5}});
      ASSERT_EQ(next.status, 0) << next.output;
      EXPECT_NE(next.output.find("drop file: " + b.source + "\n"), std::string::npos)
          << next.output;
      const bool door32 = b.kind == Kind::kDoor32 || b.kind == Kind::kDoor32Record;
      EXPECT_NE(next.output.find(door32 ? "line: fd:5,telnet\n" : "line: stdio\n"),
                std::string::npos)
          << next.output;
      ExpectCallerFiles(b, kThird, false);
    }
  }
  ::close(sock[0]);
  ::close(sock[1]);
}

INSTANTIATE_TEST_SUITE_P(EachDropFile, KilledWrapper, ::testing::ValuesIn(kBbses),
                         [](const ::testing::TestParamInfo<Bbs>& test) {
                           return std::string(test.param.name);
                         });

}  // namespace
}  // namespace lotrin::install
