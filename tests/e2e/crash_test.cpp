// The door killed at every file step of the EXITINFO conversion. A run on a
// QuickBBS 2.76 node that plays one turn and quits converts EXITINFO.BBS at
// start, writes the caller's new time into it and converts it back at exit.
// Under strace's fault injection the door gets SIGKILL at its k-th system
// call of one kind, for k = 1, 2, ... until a run gets through unkilled.
// After every kill the caller's record is whole on disk: EXITINFO.BBS in the
// BBS's form, or in the RemoteAccess 2.00 form with the BBS's record whole
// in EXITINFO.276; and the next run, quitting at once, leaves EXITINFO.BBS in
// the BBS's form with no backup.
//
// Only the calls on the node's EXITINFO files count (strace's path tracing,
// which also matches calls on their descriptors), and, where strace can
// trace the door as its grandchild so that the door's process id is known
// beforehand, the calls on the temporary files that replace them. The clock
// is frozen at 2026-12-20 10:17:05: the turn, a stake of 1 on "under", wins
// 2 minutes.
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <utility>

#include "door_fixture.h"
#include "older_records.h"

namespace lotrin::e2e {
namespace {

constexpr const char* kStrace = "/usr/bin/strace";
// Far above the file steps of one run; a run still killed there never ends.
constexpr int kMostSteps = 40;
// Temporary file numbers looked for: a process numbers its replacements
// from 0, and one run makes fewer than this.
constexpr int kTempNumbers = 16;

// A kind of system call that makes file steps. strace counts each call name
// on its own; the door uses only one name of each set ('?': a name this
// machine lacks is left out).
struct StepKind {
  const char* name;
  const char* calls;
};

// The caller's time words (elapsed, time limit) as the BBS will read them.
using Words = std::pair<int, int>;
constexpr Words kBbsTime{15, 60};
constexpr Words kAfterTheTurn{13, 62};

std::string RealDir(const std::string& dir) {
  char buf[PATH_MAX];
  if (realpath(dir.c_str(), buf) == nullptr) {
    ADD_FAILURE() << "realpath " << dir;
    return dir;
  }
  return std::string(buf) + "/";
}

// True when a temporary file of a replacement was left: killed between the
// file's creation and its rename.
bool IsTemporary(const std::string& name) {
  return name.size() > 4 && name[0] == '.' && name.substr(name.size() - 4) == ".tmp";
}

// The door under strace, on a QuickBBS 2.76 node.
class StracedDoorTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    if (access(kStrace, X_OK) != 0) GTEST_SKIP() << kStrace << " is not installed";
    lib = FakeTimeLibrary();
    ASSERT_FALSE(lib.empty()) << "libfaketime is needed";
    original = OlderRecord(kQbbs276);
    grandchild = TracerAsGrandchildWorks();
    if (!grandchild) {
      std::fprintf(stderr,
                   "[crash] strace cannot trace its grandparent here: the temporary files' "
                   "calls are not counted\n");
    }
  }

  void FreshNode() {
    CloseDoor(door);
    door = nullptr;
    RemoveNode(node);
    node = MakeNode();
    WriteDrop();
    WriteFile(DoorFile("Lotrin.DTE"), kDay20Dec2026);
    WriteFile(NodeFile("EXITINFO.BBS"), original);
  }

  // strace -D runs the tracer as the grandchild of the traced process, which
  // keeps the pid it was started with. A kernel that lets a process trace
  // only its descendants refuses that.
  bool TracerAsGrandchildWorks() {
    Door* probe = StartDoor(node,
                            {"-c", std::string("exec ") + kStrace +
                                       " -D -qq -o /dev/null -e inject=exit_group:signal=SIGKILL "
                                       "/bin/true"},
                            clock, {{"LD_PRELOAD", ""}}, "/bin/sh");
    const int rc = WaitExit(probe, 20000);
    CloseDoor(probe);
    return rc == 128 + SIGKILL;
  }

  // The door under strace, killed at its k-th call of the kind.
  Door* StartKilledAt(const StepKind& kind, int k) {
    return StartInjected(kind.calls, "signal=SIGKILL:when=" + std::to_string(k),
                         {"EXITINFO.BBS", "EXITINFO.276"}, {"EXITINFO.BBS", "EXITINFO.276"});
  }

  // The door under strace, its calls of `calls` on the node's files `names`
  // and on the temporary files replacing `temps` given `inject` ("signal=
  // SIGKILL:when=3", "error=ENOSPC:when=1").
  Door* StartInjected(const std::string& calls, const std::string& inject,
                      const std::vector<std::string>& names, const std::vector<std::string>& temps,
                      bool debugLog = false) {
    const std::string dir = RealDir(node.nodeDir);
    std::vector<std::string> opts = {
        "-qq",
        "-o",
        "/dev/null",
        "-e",
        "trace=" + calls,
        "-e",
        "inject=" + calls + ":" + inject,
        "-E",
        "LD_PRELOAD=" + lib,
    };
    if (debugLog) {
      opts.push_back("-E");
      opts.push_back("OM_DEBUG=ON");
    }
    for (const std::string& name : names) {
      for (const std::string& path : {name, dir + name}) {
        opts.push_back("-P");
        opts.push_back(path);
      }
    }
    std::string tempNames;
    for (const std::string& t : temps) tempNames += " " + t;
    const std::vector<std::string> command = {"--", node.doorDir + "lotrin", "2", "60", "20"};
    std::vector<std::string> args;
    std::string program = kStrace;
    if (grandchild) {
      // The shell's pid is the door's: it names the temporary files
      // ".EXITINFO.BBS.<pid>.<n>.tmp" and ".EXITINFO.276.<pid>.<n>.tmp".
      program = "/bin/sh";
      args = {"-c",
              "d=$1; shift; p=$$; n=0\n"
              "while [ $n -lt " +
                  std::to_string(kTempNumbers) +
                  " ]; do\n"
                  "  for f in" +
                  tempNames +
                  "; do\n"
                  "    set -- -P \".$f.$p.$n.tmp\" -P \"$d.$f.$p.$n.tmp\" \"$@\"\n"
                  "  done\n"
                  "  n=$((n + 1))\n"
                  "done\n"
                  "exec " +
                  kStrace + " -D \"$@\"\n",
              "sh", dir};
    }
    args.insert(args.end(), opts.begin(), opts.end());
    args.insert(args.end(), command.begin(), command.end());
    door = StartDoor(node, args, clock, {{"LD_PRELOAD", ""}}, program);
    return door;
  }

  // One winning turn of one coin, then Q and Y. False as soon as the door
  // has gone.
  static Play OneCoin() {
    Play play;
    play.stake = "1";
    play.startMs = 20000;
    return play;
  }

  // The state a kill left: the caller's time words in the whole record.
  Words ExpectRecoverable() {
    const bool backup = Exists(NodeFile("EXITINFO.276"));
    if (backup) {
      EXPECT_TRUE(ReadFile(NodeFile("EXITINFO.276")) == original)
          << "EXITINFO.276 is not the BBS's record";
    }
    if (!Exists(NodeFile("EXITINFO.BBS"))) {
      ADD_FAILURE() << "EXITINFO.BBS is missing" << (backup ? "" : ", and its backup too");
      return {0, 0};
    }
    const std::string rec = Exitinfo();
    if (rec.size() == kQbbs276.size) {
      EXPECT_TRUE(SameOutsideTimeWords(rec, original, kOldElapsedAt, kOldTmLimitAt));
      return {WordAt(rec, kOldElapsedAt), WordAt(rec, kOldTmLimitAt)};
    }
    if (rec.size() == kExitInfoSize) {
      EXPECT_TRUE(backup) << "EXITINFO.BBS in the RA 2.00 form without its backup";
      EXPECT_TRUE(SameOutsideTimeWords(rec, converted, kRa200ElapsedAt, kRa200TmLimitAt));
      return {WordAt(rec, kRa200ElapsedAt), WordAt(rec, kRa200TmLimitAt)};
    }
    ADD_FAILURE() << "EXITINFO.BBS is " << rec.size() << " bytes";
    return {0, 0};
  }

  // The BBS's form with the time words given, and nothing else of the
  // conversion left but temporary files of a killed run.
  void ExpectBbsForm(Words words, bool junkAllowed) {
    const std::string rec = Exitinfo();
    EXPECT_EQ(rec.size(), kQbbs276.size);
    EXPECT_TRUE(SameOutsideTimeWords(rec, original, kOldElapsedAt, kOldTmLimitAt));
    EXPECT_EQ(Words(WordAt(rec, kOldElapsedAt), WordAt(rec, kOldTmLimitAt)), words);
    std::vector<std::string> left;
    for (const std::string& name : ExitinfoEntries(node.nodeDir)) {
      if (!junkAllowed || !IsTemporary(name)) left.push_back(name);
    }
    EXPECT_EQ(left, std::vector<std::string>{"EXITINFO.BBS"});
  }

  std::string lib;
  std::string original;   // the BBS's record
  std::string converted;  // the RA 2.00 record the door makes of it
  bool grandchild = false;
};

class KillAtFileStep : public StracedDoorTest, public ::testing::WithParamInterface<StepKind> {};

TEST_P(KillAtFileStep, LeavesTheRecordWhole) {
  const StepKind& kind = GetParam();
  // The RA 2.00 record the door makes of the BBS's, as seen by a plain run.
  FreshNode();
  Start();
  ASSERT_TRUE(AtMenu()) << Dump(door);
  converted = Exitinfo();
  ASSERT_EQ(converted.size(), kExitInfoSize);
  ASSERT_EQ(Quit(), 0) << Dump(door);

  int kills = 0;
  int emptyTemporaries = 0;  // kills at the first write into a temporary file
  bool through = false;
  for (int k = 1; k <= kMostSteps && !through && !HasFailure(); ++k) {
    SCOPED_TRACE(std::string(kind.calls) + " #" + std::to_string(k));
    FreshNode();
    ASSERT_NE(StartKilledAt(kind, k), nullptr);
    const bool played = PlayAndQuit(door, OneCoin());
    const int rc = WaitExit(door, 30000);
    if (rc == 0) {
      EXPECT_TRUE(played) << Dump(door);
      ExpectBbsForm(kAfterTheTurn, false);
      through = true;
      break;
    }
    ASSERT_EQ(rc, 128 + SIGKILL) << Dump(door);
    ++kills;
    CloseDoor(door);
    door = nullptr;
    const Words words = ExpectRecoverable();
    EXPECT_TRUE(words == kBbsTime || words == kAfterTheTurn)
        << "time words " << words.first << ", " << words.second;
    for (const std::string& name : ExitinfoEntries(node.nodeDir)) {
      if (IsTemporary(name) && ReadFile(NodeFile(name)).empty()) ++emptyTemporaries;
    }

    // The next call on the node: quitting at once settles what was left.
    Clock fast;
    fast.frozen = false;
    fast.speed = 4;
    door = StartDoor(node, {"2", "60", "20"}, fast);
    ASSERT_TRUE(AtMenu(20000)) << Dump(door);
    EXPECT_EQ(Quit(), 0) << Dump(door);
    ExpectBbsForm(words, true);
  }
  EXPECT_TRUE(through) << "still killed at call " << kMostSteps;
  std::fprintf(stderr, "[crash] %s: %d kills%s\n", kind.calls, kills,
               grandchild ? "" : " (record files only)");
  if (grandchild && std::string(kind.name) == "Write") {
    EXPECT_GT(emptyTemporaries, 0) << "no kill at a write into a temporary file: are they traced?";
  }
}

INSTANTIATE_TEST_SUITE_P(Crash, KillAtFileStep,
                         ::testing::Values(StepKind{"Open", "?open,openat"},
                                           StepKind{"Write", "write"},
                                           StepKind{"Rename", "?rename,renameat,renameat2"},
                                           StepKind{"Unlink", "?unlink,unlinkat"},
                                           StepKind{"Fsync", "fsync,fdatasync"},
                                           StepKind{"Ftruncate", "ftruncate"}),
                         ByName());

// A file step of the conversion that fails (strace answers the call with
// an error instead of making it). A file that cannot be made is a failed
// create: its line in the debug log, exit code 5. A failed write is a
// run-time error, with the caller's record whole: the BBS's file as it was,
// or the RemoteAccess 2.00 form beside the BBS's record for the next run to
// convert back. A backup that cannot be deleted says nothing: the run ends
// as it would have, and the next start removes it.
struct FailCase {
  const char* name;
  const char* calls;
  const char* inject;
  std::vector<std::string> names;  // the node's files whose calls count
  std::vector<std::string> temps;  // and the temporary files replacing these
  bool play;                       // one turn then quit, or the door ends at start
  int exitCode;
  bool ra200Left;  // EXITINFO.BBS left in the RemoteAccess 2.00 form
  bool backupLeft;
  Words words;           // the time words left
  const char* lastLine;  // the conversion's last line in the debug log
};

class FailAtFileStep : public StracedDoorTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(FailAtFileStep, EndsAsTheFailureSays) {
  const FailCase& c = GetParam();
  if (!grandchild && !c.temps.empty()) {
    GTEST_SKIP() << "strace cannot trace its grandparent here: no temporary file can be named";
  }
  FreshNode();
  Start();
  ASSERT_TRUE(AtMenu()) << Dump(door);
  converted = Exitinfo();
  ASSERT_EQ(Quit(), 0) << Dump(door);

  FreshNode();
  ASSERT_NE(StartInjected(c.calls, c.inject, c.names, c.temps, true), nullptr);
  if (c.play) {
    EXPECT_TRUE(PlayAndQuit(door, OneCoin())) << Dump(door);
  }
  EXPECT_EQ(WaitExit(door, 30000), c.exitCode) << Dump(door);
  CloseDoor(door);
  door = nullptr;
  const std::string log = Exists(DoorFile("LT_01.LOG")) ? ReadFile(DoorFile("LT_01.LOG")) : "";
  if (c.exitCode == 101 && !c.ra200Left) {
    EXPECT_NE(log.find("Error : 101 ("), std::string::npos) << log;
    EXPECT_NE(log.find("Disk write error"), std::string::npos) << log;
  }
  const std::vector<std::string> lines = ConversionLines(ReadFile(DoorFile("DEBUG01.OMD")));
  EXPECT_EQ(lines.empty() ? "" : lines.back(), c.lastLine);
  const std::string rec = Exitinfo();
  if (c.ra200Left) {
    EXPECT_EQ(rec.size(), kExitInfoSize);
    EXPECT_TRUE(SameOutsideTimeWords(rec, converted, kRa200ElapsedAt, kRa200TmLimitAt));
    EXPECT_EQ(Words(WordAt(rec, kRa200ElapsedAt), WordAt(rec, kRa200TmLimitAt)), c.words);
  } else {
    EXPECT_EQ(rec.size(), kQbbs276.size);
    EXPECT_TRUE(SameOutsideTimeWords(rec, original, kOldElapsedAt, kOldTmLimitAt));
    EXPECT_EQ(Words(WordAt(rec, kOldElapsedAt), WordAt(rec, kOldTmLimitAt)), c.words);
  }
  std::vector<std::string> want = {"EXITINFO.BBS"};
  if (c.backupLeft) {
    want.insert(want.begin(), "EXITINFO.276");
    EXPECT_TRUE(ReadFile(NodeFile("EXITINFO.276")) == original) << "the backup is the BBS's record";
  }
  EXPECT_EQ(ExitinfoEntries(node.nodeDir), want) << "nothing else left";

  // The next call on the node settles what was left.
  ::unlink(DoorFile("DEBUG01.OMD").c_str());
  Start();
  ASSERT_TRUE(AtMenu(20000)) << Dump(door);
  EXPECT_EQ(Quit(), 0) << Dump(door);
  ExpectBbsForm(c.words, false);
}

// The failures, each on the first call of its kind on the files named
// unless said otherwise.
const FailCase kFailCases[] = {
    // The backup is never made: nothing has changed.
    {"BackupCreateFails",
     "?open,openat",
     "error=EACCES:when=1",
     {},
     {"EXITINFO.276"},
     false,
     5,
     false,
     false,
     kBbsTime,
     "Error 5 Trying To Open EXITINFO.276  (Temp File)"},
    {"BackupWriteFails",
     "write",
     "error=ENOSPC:when=1",
     {},
     {"EXITINFO.276"},
     false,
     101,
     false,
     false,
     kBbsTime,
     "Creating EXITINFO.276 (BackUp)"},
    // The backup stays beside the BBS's untouched file.
    {"ConvertedWriteFails",
     "write",
     "error=EIO:when=1",
     {},
     {"EXITINFO.BBS"},
     false,
     101,
     false,
     true,
     kBbsTime,
     "Creating EXITINFO.BBS"},
    // The second write of EXITINFO.BBS (after the conversion) is the
    // settlement's, which hands the record back in the BBS's form: nothing
    // of the settlement is committed, and the exit hands back the record as
    // the BBS wrote it.
    {"HandBackWriteFails",
     "write",
     "error=ENOSPC:when=2",
     {},
     {"EXITINFO.BBS"},
     true,
     101,
     false,
     false,
     kBbsTime,
     "Finished"},
    {"BackupDeleteFails",
     "?unlink,unlinkat",
     "error=EACCES:when=1",
     {"EXITINFO.276"},
     {},
     true,
     0,
     false,
     true,
     kAfterTheTurn,
     "Finished"},
};

INSTANTIATE_TEST_SUITE_P(Crash, FailAtFileStep, ::testing::ValuesIn(kFailCases), ByName());

}  // namespace
}  // namespace lotrin::e2e
