// A whole game killed (SIGKILL) at each of its file steps: every write,
// flush, rename, truncation and unlink the door makes in the door and node
// directories, on a new day and on the same day. strace stops the door at
// the k-th call of a kind (the call is not made), counting only the calls
// on the door's files (strace -P, the work files named with the door's
// process number, which strace -D keeps that of the shell that starts it);
// a first run under strace without a kill finds the calls. After each kill: the two drop files are
// both as the BBS wrote them or both settled, the day's files and the
// player log are whole, and the next run (new drop files, as the BBS writes
// them for the next call) plays with the day's limits right and clears
// what the killed run left half done.
//
// The game: one turn of 5 coins on "under" (the frozen clock's first roll,
// 1+3, wins 10 minutes), then quit: EXITINFO 60 -> 70 minutes, 15 -> 5
// used, DORINFO line 12 "60" -> "70". The run has a ticket (LOTRIN_TICKET,
// as under Synchronet), so the settlement also leaves its result,
// LOTRIN.RES. The settlement's files are committed together: each is
// written and flushed beside its place first, then they are renamed into
// place one right after the other (the turns, the day's winnings, EXITINFO,
// DORINFO, the result), so a kill leaves none of them settled or all, or,
// killed at one of those renames, the ones before it: never a turn counted
// whose minutes did not reach the drop files.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <tuple>

#include "door_fixture.h"

namespace lotrin::e2e {
namespace {

constexpr const char* kStrace = "/usr/bin/strace";

struct Day {
  const char* name;
  bool newDay;
  // The sysop's switches on (LOTRIN_SETTLE=HANGUP, LOTRIN_DAYCAP=ON): the
  // game ends with the caller hanging up (SIGHUP) instead of quitting, and
  // the day's winnings go to Lotrin.WON as well.
  bool switches = false;
};
struct Kind {
  const char* name;
  const char* calls;  // the system calls of the kind, as strace names them
};

const std::string kOldLog = "12-19-2026 9:05 Jim Bob:\r\n--3 turns, Lost 6 minutes\r\n";
const std::string kOthers = "Someone Else:4\r\n";
const std::string kTicket = "00112233445566778899aabbccddeeff";
const std::string kResult = "node 01\nnonce " + kTicket + "\nminutes 10\n";
const std::string kWonToday = "Day 2461395\r\n";
const std::string kWonYesterday = "Day 2461394\r\n";

// One call of the first run: its place among the calls of the kind, and
// its line in strace's log with the door's process number taken out.
struct Call {
  int index;
  std::string text;
};

std::string WithoutPid(std::string line, const std::string& pid) {
  for (std::size_t at; (at = line.find("." + pid + ".")) != std::string::npos;) {
    line.replace(at, pid.size() + 2, ".PID.");
  }
  static const std::regex fd("\\([0-9]+<");
  return std::regex_replace(line, fd, "(FD<");
}

// The calls in a log of `strace -f -y`, in order; `killed` is the call a
// kill stopped (its line has no result), if any.
std::vector<Call> CallsOf(const std::string& log, std::string* killed) {
  std::vector<Call> calls;
  std::istringstream in(log);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string pid;
    fields >> pid >> std::ws;
    std::string call;
    std::getline(fields, call);
    if (call.empty() || call[0] == '+' || call[0] == '-' || call[0] == '<') continue;
    ++n;
    const std::size_t eq = call.rfind(") = ");
    if (killed != nullptr && call.size() >= 4 && call.compare(call.size() - 4, 4, " = ?") == 0) {
      *killed = WithoutPid(call.substr(0, call.size() - 4), pid);
    }
    calls.push_back({n, WithoutPid(eq == std::string::npos ? call : call.substr(0, eq + 1), pid)});
  }
  return calls;
}

// The turns file's lines, when every one is whole ("name:count" and its
// CR LF); false when one is not.
bool TurnsLines(const std::string& bytes, std::vector<std::string>& lines) {
  static const std::regex line("[^:\r\n]+:[0-9]+");
  lines.clear();
  if (!bytes.empty() && bytes.substr(bytes.size() - 2) != "\r\n") return false;
  for (const std::string& l : Lines(bytes)) {
    if (!std::regex_match(l, line)) return false;
    lines.push_back(l);
  }
  return true;
}

class KillPoints : public DoorTest, public ::testing::WithParamInterface<std::tuple<Day, Kind>> {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    lib = FakeTimeLibrary();
  }

  bool NewDay() const { return std::get<0>(GetParam()).newDay; }
  bool Switches() const { return std::get<0>(GetParam()).switches; }
  EnvList SwitchEnv() const {
    if (!Switches()) return {};
    return {{"LOTRIN_SETTLE", "HANGUP"}, {"LOTRIN_DAYCAP", "ON"}};
  }
  // Lotrin.WON as a run finds it, with another caller's line of its day.
  std::string OldWon() const { return (NewDay() ? kWonYesterday : kWonToday) + kOthers; }
  const char* Calls() const { return std::get<1>(GetParam()).calls; }
  int BaseTurns() const { return NewDay() ? 0 : 6; }

  // The day's files and the drop files as the run finds them; everything
  // an earlier run left is gone.
  void Prepare() {
    ASSERT_NO_FATAL_FAILURE(ClearNode());
    WriteDrop();
    WriteFile(DoorFile("Lotrin.DTE"), NewDay() ? kDay19Dec2026 : kDay20Dec2026);
    WriteFile(DoorFile("Lotrin.TRN"), kOthers + "Jane Doe:6\r\n");
    WriteFile(DoorFile("Lotrin.USR"), "OTHER CALLER\r\n");
    WriteFile(DoorFile("LT_01.LOG"), kOldLog);
    if (Switches()) WriteFile(DoorFile("Lotrin.WON"), OldWon());
  }

  // The files the door may touch, as strace -P takes them: the work files
  // with the door's process number ($$ of the shell that becomes the door).
  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    for (const char* f : {"Lotrin.DTE", "Lotrin.TRN", "Lotrin.USR", "Lotrin.LCK", "LT_01.LOG",
                          "LT_01.ERR", "Lotrin.DIR", "Lotrin.WON"}) {
      paths.push_back(node.doorDir + f);
      for (int n = 0; n < 8; ++n) {
        paths.push_back(node.doorDir + "." + f + ".$$." + std::to_string(n) + ".tmp");
      }
    }
    for (const char* f : {"DORINFO1.DEF", "EXITINFO.BBS", "LOTRIN.RES"}) {
      for (const std::string& dir : {std::string(), node.nodeDir}) {
        paths.push_back(dir + f);
        for (int n = 0; n < 8; ++n) {
          paths.push_back(dir + "." + f + ".$$." + std::to_string(n) + ".tmp");
        }
      }
    }
    return paths;
  }

  // The game under strace: traced calls of the kind (or those of `calls`)
  // on the door's files, killed at the k-th when k > 0. The door's exit
  // status.
  int Run(int k, const std::string& log, const char* calls = nullptr,
          const std::string& fault = "signal=SIGKILL") {
    ::unlink(log.c_str());
    std::string script = std::string("exec ") + kStrace +
                         " -D -f -y -e trace=" + (calls != nullptr ? calls : Calls());
    if (k > 0) {
      script += std::string(" -e inject=") + Calls() + ":" + fault + ":when=" + std::to_string(k);
    }
    for (const std::string& p : Paths()) script += " -P \"" + p + "\"";
    script += " -E LD_PRELOAD=" + lib + " -o " + log + " " + node.doorDir + "lotrin 2 60 20";
    EnvList env = SwitchEnv();
    env.insert(env.begin(), {{"LD_PRELOAD", ""}, {"LOTRIN_TICKET", kTicket}});
    door = StartDoor(node, {"-c", script}, clock, env, "/bin/sh");
    if (door == nullptr) return -1;
    // With the switches the caller hangs up at the menu instead of quitting.
    return PlayTracedGame(log, Switches());
  }

  // Each drop file as the BBS wrote it or settled; whether it is settled.
  struct DropFiles {
    bool exitInfo = false, dorinfo = false;
  };
  DropFiles ExpectDropFiles() {
    DropFiles settled;
    const std::string rec = Exitinfo();
    EXPECT_EQ(rec.size(), 2363u);
    settled.exitInfo = ExitTmLimit(rec) == 70;
    ExitInfo e = exitinfo;
    if (settled.exitInfo) {
      e.tmLimit = 70;
      e.elapsed = 5;
    }
    EXPECT_EQ(rec, ExitInfoBytes(e)) << "EXITINFO as the BBS wrote it or settled";
    const std::string text = ReadFile(NodeFile("DORINFO1.DEF"));
    Dorinfo d = dorinfo;
    d.minutes = "70";
    settled.dorinfo = text == DorinfoText(d);
    EXPECT_TRUE(settled.dorinfo || text == DorinfoText(dorinfo))
        << "DORINFO as the BBS wrote it or settled: " << text;
    return settled;
  }

  // The day's files and the player log, each whole; the count of the
  // caller's turns they hold for the next run. `counted` gets whether they
  // count this game: its turn, and with the switches its winnings.
  int ExpectDayFiles(std::vector<bool>& counted) {
    const std::string date = ReadFile(DoorFile("Lotrin.DTE"));
    const bool today = date == kDay20Dec2026;
    EXPECT_TRUE(today || (NewDay() && date == kDay19Dec2026)) << "date file whole";
    // Yesterday's lists never outlive the new date.
    const bool cleared = NewDay() && today;
    if (Exists(DoorFile("Lotrin.USR"))) {
      EXPECT_FALSE(cleared) << "yesterday's barred list carried into today";
      EXPECT_EQ(ReadFile(DoorFile("Lotrin.USR")), "OTHER CALLER\r\n");
    } else {
      EXPECT_TRUE(NewDay()) << "the barred list is lost";
    }
    int turns = 0;
    if (Exists(DoorFile("Lotrin.TRN"))) {
      std::vector<std::string> lines;
      EXPECT_TRUE(TurnsLines(ReadFile(DoorFile("Lotrin.TRN")), lines))
          << "turns file whole: " << ReadFile(DoorFile("Lotrin.TRN"));
      bool others = false;
      for (const std::string& l : lines) {
        if (l.rfind("Jane Doe:", 0) == 0) turns = std::stoi(l.substr(9));
        others = others || l == "Someone Else:4";
      }
      EXPECT_EQ(others, !cleared) << "the other caller's line";
    } else {
      EXPECT_TRUE(NewDay()) << "the turns file is lost";
    }
    std::string log = ReadFile(DoorFile("LT_01.LOG"));
    // A run-time error's lines follow what the game logged.
    if (runErrorsLogged) log = log.substr(0, log.find(" ! "));
    const std::string entry = "12-20-2026 10:17 Jane Doe:\r\n--" + std::to_string(BaseTurns() + 1) +
                              " turns, Won 10 minutes\r\n";
    EXPECT_TRUE(log == kOldLog || log == kOldLog + entry) << "player log whole: " << log;
    if (Switches()) {
      // Whole, yesterday's gone with the new date, and written under the
      // turns file's lock after the turns: the 10 minutes only with the turn.
      const std::string settled = kWonToday + (cleared ? "" : kOthers) + "Jane Doe:10\r\n";
      const bool won =
          Exists(DoorFile("Lotrin.WON")) && ReadFile(DoorFile("Lotrin.WON")) == settled;
      if (Exists(DoorFile("Lotrin.WON")) && !won) {
        EXPECT_FALSE(cleared) << "yesterday's winnings carried into today";
        EXPECT_EQ(ReadFile(DoorFile("Lotrin.WON")), OldWon());
      } else if (!won) {
        EXPECT_TRUE(NewDay()) << "the day's winnings are lost";
      }
      counted.push_back(won);
    }
    counted.insert(counted.begin(), turns == BaseTurns() + 1);
    return today ? turns : 0;
  }

  // EXITINFO.BBS, like DORINFO, is written beside and flushed, never
  // written in place, and renamed over the old one right before DORINFO
  // is: the steps the kills above go through.
  void ExpectReplacedInOneStep(const std::vector<Call>& calls) const {
    const std::string temp = "/.EXITINFO.BBS.PID.";
    int intoTemp = 0, inPlace = 0;
    std::string renames;
    for (const Call& c : calls) {
      const bool onTemp = c.text.find(temp) != std::string::npos;
      if (c.text.rfind("write(", 0) == 0 || c.text.rfind("fsync(", 0) == 0) {
        if (onTemp) ++intoTemp;
        if (c.text.find("/EXITINFO.BBS>") != std::string::npos) ++inPlace;
      }
      if (c.text.rfind("rename", 0) == 0) renames += SettlementFile(c.text);
    }
    const std::string kind = std::get<1>(GetParam()).name;
    EXPECT_EQ(inPlace, 0) << "EXITINFO.BBS written in place";
    if (kind == "Write" || kind == "Fsync") {
      EXPECT_GT(intoTemp, 0) << "no " << Calls() << " into EXITINFO.BBS's new file";
    }
    if (kind == "Rename") {
      EXPECT_EQ(renames, CommitOrder()) << "the order of the settlement's renames";
    }
  }

  // The letter of a settlement's file a rename puts in place, "" for others.
  static std::string SettlementFile(const std::string& rename) {
    const std::pair<const char*, const char*> files[] = {
        {"/Lotrin.TRN\")", "T"},  {"/Lotrin.WON\")", "W"}, {"EXITINFO.BBS\")", "E"},
        {"DORINFO1.DEF\")", "D"}, {"LOTRIN.RES\")", "R"},
    };
    for (const auto& [name, letter] : files) {
      if (rename.find(name) != std::string::npos) return letter;
    }
    return "";
  }
  std::string CommitOrder() const { return Switches() ? "TWEDR" : "TEDR"; }

  // Every file step of the door, traced at once: from the settlement's first
  // rename to its last there is nothing but the other renames.
  void ExpectCommitBackToBack(const std::string& log) {
    Prepare();
    ASSERT_EQ(Run(0, log,
                  "write,rename,renameat,renameat2,ftruncate,truncate,fsync,fdatasync,unlink,"
                  "unlinkat,openat,close"),
              Switches() ? 1 : 0);
    const std::vector<Call> calls = CallsOf(ReadFile(log), nullptr);
    std::size_t first = calls.size(), last = 0;
    std::string order;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].text.rfind("rename", 0) != 0) continue;
      const std::string f = SettlementFile(calls[i].text);
      if (f.empty() || (order.empty() && f != "T")) continue;
      order += f;
      first = std::min(first, i);
      last = i;
    }
    ASSERT_EQ(order, CommitOrder()) << ReadFile(log);
    for (std::size_t i = first; i <= last; ++i) {
      EXPECT_EQ(calls[i].text.rfind("rename", 0), 0u)
          << "a file step between the settlement's renames: " << calls[i].text;
    }
  }

  std::string lib;
  bool runErrorsLogged = false;  // the player log may end with a run-time error's lines
};

TEST_P(KillPoints, LeaveTheFilesWholeAndTheNextRunRight) {
  if (access(kStrace, X_OK) != 0) GTEST_SKIP() << kStrace << " is not installed";
  ASSERT_FALSE(lib.empty()) << "libfaketime is needed";
  const std::string log = node.root + "/strace.log";

  if (std::string(std::get<1>(GetParam()).name) == "Rename") {
    ASSERT_NO_FATAL_FAILURE(ExpectCommitBackToBack(log));
  }
  Prepare();
  ASSERT_EQ(Run(0, log), Switches() ? 1 : 0) << ReadFile(log);
  const DropFiles whole = ExpectDropFiles();
  EXPECT_TRUE(whole.exitInfo && whole.dorinfo) << "the whole game settles";
  EXPECT_EQ(ReadFile(NodeFile("LOTRIN.RES")), kResult);
  const std::vector<Call> calls = CallsOf(ReadFile(log), nullptr);
  ExpectReplacedInOneStep(calls);
  for (const Call& step : calls) {
    SCOPED_TRACE("killed at " + std::to_string(step.index) + ": " + step.text);
    Prepare();
    EXPECT_EQ(Run(step.index, log), 128 + SIGKILL);
    std::string killed;
    CallsOf(ReadFile(log), &killed);
    ASSERT_EQ(killed.substr(0, step.text.size() - 1), step.text.substr(0, step.text.size() - 1))
        << "the first run's calls came in another order";
    const DropFiles drop = ExpectDropFiles();
    // A result is whole when it is there: the BBS's module may apply it.
    const bool result = Exists(NodeFile("LOTRIN.RES"));
    if (result) {
      EXPECT_EQ(ReadFile(NodeFile("LOTRIN.RES")), kResult);
    }
    std::vector<bool> committed;
    const int turns = ExpectDayFiles(committed);
    EXPECT_TRUE(turns == BaseTurns() || turns == BaseTurns() + 1) << turns;
    // What is settled, in the order of the commit: none, all, or, killed at
    // one of the settlement's renames, the files before it.
    committed.insert(committed.end(), {drop.exitInfo, drop.dorinfo, result});
    const bool atCommit = step.text.rfind("rename", 0) == 0 && !SettlementFile(step.text).empty();
    std::string settled;
    for (std::size_t i = 0; i < committed.size(); ++i) {
      settled += committed[i] ? CommitOrder()[i] : '-';
    }
    for (std::size_t i = 1; i < committed.size(); ++i) {
      EXPECT_TRUE(committed[i - 1] || !committed[i]) << "settled out of order: " << settled;
    }
    if (!atCommit) {
      EXPECT_TRUE(settled == CommitOrder() || settled == std::string(CommitOrder().size(), '-'))
          << "a kill outside the commit leaves a part settled: " << settled;
    }

    // The next call: new drop files, the day's limits as the files say.
    WriteDrop();
    Start({"2", "60", "20"}, SwitchEnv());
    ASSERT_TRUE(AtMenu()) << Dump(door);
    EXPECT_EQ(Row(door, 23).substr(0, 8),
              "  " + std::to_string(turns) + std::string(6 - std::to_string(turns).size(), ' '))
        << Dump(door);
    for (const std::string& dir : {node.doorDir, node.nodeDir}) {
      std::error_code ec;
      for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        EXPECT_FALSE(name.size() > 4 && name[0] == '.' && name.substr(name.size() - 4) == ".tmp")
            << "left in " << dir << ": " << name;
      }
    }
    EXPECT_EQ(Quit(), 0) << Dump(door);
    CloseDoor(door);
    door = nullptr;
  }
}

// A write or a flush that fails (a full disk, an I/O error) at each file
// step of the same game, as strace answers the call with an error: the run
// ends with the run-time error of a failed write and nothing of the
// settlement is committed, or, where the step was none of the
// settlement's, the game settles whole. Either way the next call counts
// exactly its own game on top of what the files hold.
class FailedWrites : public KillPoints {};

TEST_P(FailedWrites, CommitNothingAndTheNextCallCountsItsOwnGame) {
  if (access(kStrace, X_OK) != 0) GTEST_SKIP() << kStrace << " is not installed";
  ASSERT_FALSE(lib.empty()) << "libfaketime is needed";
  const std::string log = node.root + "/strace.log";
  const std::string fault =
      std::string(std::get<1>(GetParam()).name) == "Fsync" ? "error=EIO" : "error=ENOSPC";
  runErrorsLogged = true;
  Prepare();
  ASSERT_EQ(Run(0, log), Switches() ? 1 : 0) << ReadFile(log);
  const std::vector<Call> calls = CallsOf(ReadFile(log), nullptr);
  ASSERT_FALSE(calls.empty());
  for (const Call& step : calls) {
    SCOPED_TRACE("failed at " + std::to_string(step.index) + ": " + step.text);
    Prepare();
    const int status = Run(step.index, log, nullptr, fault);
    const DropFiles drop = ExpectDropFiles();
    std::vector<bool> committed;
    const int turns = ExpectDayFiles(committed);
    committed.insert(committed.end(),
                     {drop.exitInfo, drop.dorinfo, Exists(NodeFile("LOTRIN.RES"))});
    const bool all = std::all_of(committed.begin(), committed.end(), [](bool b) { return b; });
    const bool none = std::none_of(committed.begin(), committed.end(), [](bool b) { return b; });
    EXPECT_TRUE(all || none) << "a part of the settlement committed";
    if (none) {
      EXPECT_EQ(status, 101) << "nothing settled, so the run tells of its failed write";
    } else {
      EXPECT_EQ(status, Switches() ? 1 : 0);
    }

    // The next call: new drop files; one turn won and counted on top.
    WriteDrop();
    Start({"2", "60", "20"}, SwitchEnv());
    ASSERT_TRUE(AtMenu()) << Dump(door);
    ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
    EXPECT_EQ(Quit(), 0) << Dump(door);
    CloseDoor(door);
    door = nullptr;
    std::vector<std::string> lines;
    ASSERT_TRUE(TurnsLines(ReadFile(DoorFile("Lotrin.TRN")), lines));
    int now = -1;
    for (const std::string& l : lines) {
      if (l.rfind("Jane Doe:", 0) == 0) now = std::stoi(l.substr(9));
    }
    EXPECT_EQ(now, turns + 1) << "the next call's turn on top of what the files hold";
    EXPECT_EQ(ExitTmLimit(Exitinfo()), 70) << "the next call's game settles";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Game, FailedWrites,
    ::testing::Combine(::testing::Values(Day{"NewDay", true}, Day{"SameDay", false},
                                         Day{"SwitchesSameDay", false, true}),
                       ::testing::Values(Kind{"Write", "write"}, Kind{"Fsync", "fsync,fdatasync"})),
    [](const auto& test) {
      return std::string(std::get<0>(test.param).name) + std::get<1>(test.param).name;
    });

const auto kKinds =
    ::testing::Values(Kind{"Write", "write"}, Kind{"Rename", "rename,renameat,renameat2"},
                      Kind{"Truncate", "ftruncate,truncate"}, Kind{"Fsync", "fsync,fdatasync"},
                      Kind{"Unlink", "unlink,unlinkat"});

INSTANTIATE_TEST_SUITE_P(
    Game, KillPoints,
    ::testing::Combine(::testing::Values(Day{"NewDay", true}, Day{"SameDay", false}), kKinds),
    [](const auto& test) {
      return std::string(std::get<0>(test.param).name) + std::get<1>(test.param).name;
    });

// The same with the sysop's switches on: a settlement on a hang-up, and
// the day's winnings beside the turns.
INSTANTIATE_TEST_SUITE_P(Switches, KillPoints,
                         ::testing::Combine(::testing::Values(Day{"NewDay", true, true},
                                                              Day{"SameDay", false, true}),
                                            kKinds),
                         [](const auto& test) {
                           return std::string(std::get<0>(test.param).name) +
                                  std::get<1>(test.param).name;
                         });

}  // namespace
}  // namespace lotrin::e2e
