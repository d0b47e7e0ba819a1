// The door under a real Synchronet: a copy of the runtime named by
// LOTRIN_SBBS, Lotrin added with Synchronet's own installer from the
// installed tree's install-xtrn.ini, and a caller who logs in over RLogin
// straight into the door ("xtrn=LOTRIN"), plays and quits.
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "installed.h"
#include "scratch_dir.h"

namespace lotrin::install {
namespace {

using namespace lotrin::e2e;

// The value of key in an ini text's lines "<ws>key = value", replaced.
std::string SetIniKey(const std::string& text, const std::string& key, const std::string& value) {
  std::string out;
  bool found = false;
  for (const std::string& line : Lines(text)) {
    std::size_t at = line.find_first_not_of(" \t");
    if (at != std::string::npos && line.compare(at, key.size(), key) == 0 &&
        line.find_first_not_of(" \t", at + key.size()) != std::string::npos &&
        line[line.find_first_not_of(" \t", at + key.size())] == '=') {
      out += line.substr(0, at) + key + " = " + value + "\n";
      found = true;
    } else {
      out += line + "\n";
    }
  }
  EXPECT_TRUE(found) << key << " not in sbbs.ini";
  return out;
}

class SbbsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* runtime = std::getenv("LOTRIN_SBBS");
    if (runtime == nullptr || *runtime == '\0')
      GTEST_SKIP() << "LOTRIN_SBBS is not set: no Synchronet runtime to run the door under";
    // Synchronet keeps a program's command line to 63 characters: the
    // scratch prefix stays short.
    root = fixtures::MakeScratchDir("lsbbs-", "/tmp");
    ASSERT_FALSE(root.empty()) << "mkdtemp /tmp/lsbbs-XXXXXX: " << std::strerror(errno);
    bbs = root + "/bbs";
    Result cp = RunProgram({"/bin/cp", "-r", runtime, bbs}, BaseEnv(root), root, 120000);
    ASSERT_EQ(cp.status, 0) << cp.output;
    Result w = RunProgram({"/bin/chmod", "-R", "u+w", bbs}, BaseEnv(root), root);
    ASSERT_EQ(w.status, 0) << w.output;
    for (const char* d : {"/data", "/data/user", "/mods", "/temp"})
      ASSERT_TRUE(Exists(bbs + d) || mkdir((bbs + d).c_str(), 0755) == 0) << d;

    std::string ini = ReadFile(bbs + "/ctrl/sbbs.ini");
    ini = SetIniKey(ini, "CtrlDirectory", bbs + "/ctrl/");
    ini = SetIniKey(ini, "TempDirectory", bbs + "/temp/");
    WriteFile(bbs + "/ctrl/sbbs.ini", ini);
    NewPorts();

    env = BaseEnv(root, {{"SBBSCTRL", bbs + "/ctrl/"}, {"LD_LIBRARY_PATH", bbs + "/exec"}});
    const std::string exec = bbs + "/exec";
    Result mu = RunProgram(
        {exec + "/makeuser", "../ctrl", "Jane Doe", "-P", "SECRET", "-R", "Jane Doe", "-S", "50"},
        env, exec);
    ASSERT_EQ(mu.status, 0) << mu.output;

    in = Install(root + "/p");
    ASSERT_FALSE(HasFailure());
    const std::string share = in.prefix + "/share/lotrin";
    ASSERT_TRUE(Exists(share + "/install-xtrn.ini")) << "no install-xtrn.ini in the installed tree";
    installOutput = RunProgram({exec + "/jsexec", "install-xtrn", "-auto", share}, env, exec);
    ASSERT_EQ(installOutput.status, 0) << installOutput.output;
  }

  // Free ports for the BBS's servers. A BBS that was killed with callers
  // on the line leaves its ports taken for a while.
  void NewPorts() {
    const std::vector<int> ports = FreePorts(3);
    rloginPort = ports[0];
    std::string ini = ReadFile(bbs + "/ctrl/sbbs.ini");
    ini = SetIniKey(ini, "TelnetPort", std::to_string(ports[1]));
    ini = SetIniKey(ini, "RLoginPort", std::to_string(rloginPort));
    ini = SetIniKey(ini, "SSHPort", std::to_string(ports[2]));
    WriteFile(bbs + "/ctrl/sbbs.ini", ini);
  }

  void TearDown() override {
    CloseDoor(caller);
    if (sbbs > 0) {
      kill(sbbs, SIGTERM);
      if (WaitChild(sbbs, 30000) < 0) StopChild(sbbs);
    }
    std::error_code ec;
    fixtures::RemoveScratchDir(root, ec);
  }

  // What the door and the BBS said, for a failure's message: the node's
  // sysop and error logs beside the door, and the end of the BBS's log.
  std::string Logs() const {
    std::string out;
    for (const char* name : {"LT_01.SYSOP", "LT_01.ERR", "LT_01.LOG"}) {
      const std::string path = in.doorDir + "/" + name;
      if (Exists(path)) out += std::string("--- ") + name + "\n" + ReadFile(path);
    }
    if (!logFile.empty() && Exists(logFile)) {
      const std::string log = ReadFile(logFile);
      out += "--- sbbs.log (end)\n" + log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
    }
    return out;
  }

  // Starts the BBS and waits for its RLogin server.
  void StartBbs() {
    logFile = root + "/sbbs.log";
    sbbs = Spawn({bbs + "/exec/sbbs", bbs + "/ctrl/sbbs.ini"}, env, bbs + "/exec", logFile);
    ASSERT_GT(sbbs, 0);
    ASSERT_TRUE(WaitListening(rloginPort, 30000)) << ReadFile(logFile);
  }

  // An RLogin caller on 127.0.0.1 whose terminal type runs the program.
  void LogIn(const std::string& terminal, const std::string& name = "Jane Doe",
             const std::string& password = "SECRET") {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(s, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(rloginPort));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // NUL, client user (Synchronet takes it as the password), NUL, server
    // user, NUL, terminal/speed, NUL.
    std::string hello =
        std::string(1, '\0') + password + '\0' + name + '\0' + terminal + "/38400" + '\0';
    ASSERT_EQ(write(s, hello.data(), hello.size()), static_cast<ssize_t>(hello.size()));
    caller = AttachCaller(s, true);
  }

  // A second program, PROBE, run by the caller's logon: a JavaScript module
  // that notes the caller's time left as Synchronet counts it, runs the
  // door given (bbs.exec_xtrn, with the usual modules around it) and notes
  // it again, on the same call. `then` is more for it to do afterwards.
  void AddProbe(const std::string& then = "") {
    probeLog = root + "/probe.log";
    WriteFile(root + "/probe.js",
              "var out = new File('" + probeLog +
                  "');\n"
                  "function note(what) { out.open('a'); out.writeln(what + ' ' + time() + ' ' + "
                  "bbs.get_time_left()); out.close(); }\n"
                  "note('before');\n"
                  "bbs.exec_xtrn(argv[0]);\n"
                  "note('after');\n" +
                  then);
    std::string xtrn = ReadFile(bbs + "/ctrl/xtrn.ini");
    xtrn +=
        "\n[prog:GAMES:PROBE]\n\tname=Probe\n\tars=\n\texecution_ars=\n\ttype=0\n"
        "\tsettings=1\n\tevent=0\n\tcost=0\n\tcmd=?" +
        root + "/probe.js " + door +
        "\n\tclean_cmd=\n\tstartup_dir=\n\ttextra=0\n\tmax_time=0\n"
        "\tmax_inactivity=0\n";
    WriteFile(bbs + "/ctrl/xtrn.ini", xtrn);
  }

  // A second entry for the door, LOTRINS, on Socket I/O (fd:%h), with the
  // same modules around it as the installer set for LOTRIN.
  void AddSocketEntry() {
    std::string xtrn = ReadFile(bbs + "/ctrl/xtrn.ini");
    std::size_t at = xtrn.find("[prog:GAMES:LOTRIN]");
    ASSERT_NE(at, std::string::npos) << xtrn;
    std::string section = xtrn.substr(at, xtrn.find("\n[", at + 1) - at);
    std::string copy;
    for (const std::string& line : Lines(section)) {
      if (line == "[prog:GAMES:LOTRIN]") {
        copy += "[prog:GAMES:LOTRINS]\n";
      } else if (line.find("cmd=") != std::string::npos &&
                 line.find("clean_cmd") == std::string::npos) {
        copy += line + " fd:%h\n";
      } else if (line.find("settings=") != std::string::npos) {
        long v = std::strtol(line.c_str() + line.find('=') + 1, nullptr, 10) & ~(1L << 2);
        copy += "\tsettings=" + std::to_string(v) + "\n";
      } else {
        copy += line + "\n";
      }
    }
    WriteFile(bbs + "/ctrl/xtrn.ini", xtrn + "\n" + copy);
    std::string mod = ReadFile(bbs + "/ctrl/modopts.ini");
    at = mod.find("[xtrn:LOTRIN]");
    ASSERT_NE(at, std::string::npos) << "the installer set no modules around the door\n" << mod;
    std::string keys = mod.substr(at, mod.find("\n[", at + 1) - at);
    keys.replace(0, std::string("[xtrn:LOTRIN]").size(), "[xtrn:LOTRINS]");
    WriteFile(bbs + "/ctrl/modopts.ini", mod + "\n" + keys + "\n");
  }

  // --settle-hangup on the installed program's command line. Before
  // AddSocketEntry, which copies it.
  void SettleHangUps() {
    std::string xtrn = ReadFile(bbs + "/ctrl/xtrn.ini");
    const std::string cmd = "cmd=" + in.wrapper + " %n %#\n";
    const std::size_t at = xtrn.find(cmd);
    ASSERT_NE(at, std::string::npos) << xtrn;
    xtrn.replace(at, cmd.size(), "cmd=" + in.wrapper + " --settle-hangup %n %#\n");
    WriteFile(bbs + "/ctrl/xtrn.ini", xtrn);
  }

  // The probe's notes: what -> {time, seconds left}.
  struct Note {
    long at = -1, left = -1;
  };
  Note ProbeNote(const std::string& what) {
    std::istringstream notes(ReadFile(probeLog));
    std::string w;
    Note n;
    long a = 0, l = 0;
    while (notes >> w >> a >> l)
      if (w == what) n = {a, l};
    return n;
  }

  // How the caller's time left moved across the door, less what the clock
  // alone took in that time: the seconds the door gave (+) or took (-).
  long Moved(const std::string& from = "before", const std::string& to = "after") {
    Note b = ProbeNote(from), a = ProbeNote(to);
    EXPECT_GE(b.at, 0) << "no note '" << from << "' from the probe\n" << ReadFile(probeLog);
    EXPECT_GE(a.at, 0) << "no note '" << to << "' from the probe\n"
                       << ReadFile(probeLog) << ReadFile(logFile);
    return (a.left - b.left) + (a.at - b.at);
  }

  // Plays one turn of `stake` coins on Under Seven and quits: the minutes
  // won (+) or lost (-), two a coin, as the closing summary says them.
  long PlayOne(const std::string& stake = "5") {
    if (!Turn(caller, stake, 'u', InstalledWait())) {
      ADD_FAILURE() << "no turn\n" << Dump(caller);
      return 0;
    }
    const long result = QuitAndSummary();
    EXPECT_EQ(result < 0 ? -result : result, 2 * std::atol(stake.c_str()));
    return result;
  }

  // The caller quits: the minutes won (+) or lost (-) as the closing
  // summary says them.
  long QuitAndSummary() {
    EXPECT_TRUE(Send(caller, "q") && WaitText(caller, "Are you sure? [Y/n]:")) << Dump(caller);
    EXPECT_TRUE(Send(caller, "y"));
    EXPECT_TRUE(WaitText(caller, "The House Says:", 90000)) << Dump(caller) << Logs();
    // The summary may come in pieces: its last line says it is all there.
    EXPECT_TRUE(WaitText(caller, "Returning to ", 90000)) << Dump(caller) << Logs();
    const std::string summary = Screen(caller);
    for (const auto& [text, sign] : {std::pair<std::string, long>{"Your winnings are: ", +1},
                                     std::pair<std::string, long>{"You lost: ", -1}}) {
      const std::size_t at = summary.find(text);
      if (at != std::string::npos) return sign * std::atol(summary.c_str() + at + text.size());
    }
    ADD_FAILURE() << "no result in the summary\n" << summary;
    return 0;
  }

  // What Synchronet's user base holds for a caller, read with jsexec: the
  // minute bank, the minutes used today (Synchronet adds a call's minutes
  // at logoff) and the minutes a logon now would start with.
  struct Record {
    long bank = -1, today = -1, nextLogon = -1;
  };
  Record ReadRecord(int user = 1) {
    const std::string script = root + "/record.js";
    if (!Exists(script)) {
      WriteFile(script,
                "var u = new User(parseInt(argv[0], 10));\n"
                "print('record ' + u.security.minutes + ' ' + u.stats.timeon_today + ' ' +\n"
                "      Math.floor(u.get_time_left(time()) / 60) + ' ' + strftime('%Y%m%d'));\n");
    }
    Result r = RunProgram({bbs + "/exec/jsexec", script, std::to_string(user)}, env, bbs + "/exec");
    EXPECT_EQ(r.status, 0) << r.output;
    Record rec;
    std::string day;
    const std::size_t at = r.output.find("record ");
    std::istringstream fields(at == std::string::npos ? "" : r.output.substr(at + 7));
    EXPECT_TRUE(fields >> rec.bank >> rec.today >> rec.nextLogon >> day) << r.output;
    if (!recordDay.empty() && day != recordDay) {
      // Synchronet starts every caller's day afresh at midnight.
      midnight = true;
    }
    recordDay = day;
    return rec;
  }

  // Puts `minutes` in the caller's minute bank.
  void SetBank(long minutes, int user = 1) {
    const std::string script = root + "/bank.js";
    if (!Exists(script)) {
      WriteFile(script,
                "var u = new User(parseInt(argv[0], 10));\n"
                "u.security.minutes = parseInt(argv[1], 10);\n");
    }
    Result r =
        RunProgram({bbs + "/exec/jsexec", script, std::to_string(user), std::to_string(minutes)},
                   env, bbs + "/exec");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(ReadRecord(user).bank, minutes);
  }

  // A second caller in the user base (user 2).
  void AddJohn() {
    const std::string exec = bbs + "/exec";
    Result mu = RunProgram(
        {exec + "/makeuser", "../ctrl", "John Roe", "-P", "OTHER", "-R", "John Roe", "-S", "50"},
        env, exec);
    ASSERT_EQ(mu.status, 0) << mu.output;
    ASSERT_NE(mu.output.find("#2 "), std::string::npos) << mu.output;
  }

  // The callers' day is one call long (minutes per day = minutes per call,
  // 240), so that the time a logon starts with shows every minute used
  // today as well as the minute bank. Before StartBbs.
  void DayOfOneCall() {
    std::string ini = ReadFile(bbs + "/ctrl/main.ini");
    const std::size_t level = ini.find("[level:50]");
    ASSERT_NE(level, std::string::npos);
    const std::size_t day = ini.find("timeperday=480", level);
    ASSERT_NE(day, std::string::npos);
    ASSERT_LT(day, ini.find("[level:51]", level));
    ini.replace(day, 14, "timeperday=240");
    WriteFile(bbs + "/ctrl/main.ini", ini);
  }

  // Logoffs the BBS has completed, as its log says.
  int Logoffs() const {
    const std::string log = ReadFile(logFile);
    int n = 0;
    for (std::size_t at = log.find("logout completed"); at != std::string::npos;
         at = log.find("logout completed", at + 1)) {
      ++n;
    }
    return n;
  }
  // Waits for the BBS to complete its nth logoff.
  bool WaitLogoffs(int n) {
    for (int i = 0; i < 600 && Logoffs() < n; ++i) usleep(100000);
    return Logoffs() >= n;
  }

  // The process that runs the installed door, or -1.
  pid_t DoorPid() const {
    char real[PATH_MAX];
    if (realpath(in.door.c_str(), real) == nullptr) return -1;
    pid_t found = -1;
    DIR* d = opendir("/proc");
    if (d == nullptr) return -1;
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
      char exe[PATH_MAX];
      const ssize_t n = readlink(("/proc/" + name + "/exe").c_str(), exe, sizeof exe - 1);
      if (n > 0 && std::string(exe, static_cast<std::size_t>(n)) == real) {
        found = static_cast<pid_t>(std::atol(name.c_str()));
      }
    }
    closedir(d);
    return found;
  }

  // The caller takes the key the pause after the door waits for; the logon
  // for the one program then ends.
  void LeaveAfterPause() {
    EXPECT_TRUE(WaitText(caller, "[Hit a key]", 90000)) << Dump(caller);
    EXPECT_TRUE(Send(caller, "\r"));
    for (int i = 0; i < 300 && Pump(caller, 100); ++i) {
    }
    EXPECT_TRUE(caller->outputEnded) << Dump(caller);
    CloseDoor(caller);
    caller = nullptr;
  }

  std::string root, bbs, logFile, probeLog, door = "LOTRIN", recordDay;
  bool midnight = false;  // the records read span midnight
  EnvList env;
  Installed in;
  Result installOutput;
  int rloginPort = 0;
  pid_t sbbs = -1;
  Door* caller = nullptr;
};

// `jsexec install-xtrn -auto` puts the program in the Games section with
// the settings a native Standard I/O door needs.
TEST_F(SbbsTest, InstallerAddsTheProgram) {
  std::string xtrn = ReadFile(bbs + "/ctrl/xtrn.ini");
  std::size_t at = xtrn.find("[prog:GAMES:LOTRIN]");
  ASSERT_NE(at, std::string::npos) << installOutput.output << "\n" << xtrn;
  std::string section = xtrn.substr(at, xtrn.find("\n[", at + 1) - at);
  EXPECT_NE(section.find("cmd=" + in.wrapper + " %n %#\n"), std::string::npos) << section;
  EXPECT_NE(section.find("type=10\n"), std::string::npos) << section;
  const long want = (1L << 0) | (1L << 2) | (1L << 14) | (1L << 19);  // multi, stdio, native, pause
  std::size_t s = section.find("settings=");
  ASSERT_NE(s, std::string::npos) << section;
  EXPECT_EQ(std::strtol(section.c_str() + s + 9, nullptr, 10), want)
      << "no Modify User Data, no shell, nothing else" << section;

  // The module around the door, for this program only.
  std::string mod = ReadFile(bbs + "/ctrl/modopts.ini");
  at = mod.find("[xtrn:LOTRIN]\n");
  ASSERT_NE(at, std::string::npos) << installOutput.output << "\n" << mod;
  std::string keys = mod.substr(at, mod.find("\n[", at + 1) - at);
  const std::string load = "load('" + in.prefix + "/share/lotrin/lotrin-time.js'); ";
  EXPECT_NE(keys.find("eval_before_exec=" + load + "lotrin_time('before')\n"), std::string::npos)
      << keys;
  EXPECT_NE(keys.find("eval_after_exec=" + load + "lotrin_time('after')"), std::string::npos)
      << keys;
  EXPECT_TRUE(Exists(in.prefix + "/share/lotrin/lotrin-time.js"));
  EXPECT_EQ(mod.find("\n[xtrn]\n"), std::string::npos) << "keys for every program\n" << mod;
}

// A caller logs in straight into the door, plays a turn and quits: the
// closing summary stays on the screen until a key, the drop files are in the
// node directory, and the BBS logged the run.
TEST_F(SbbsTest, CallerPlaysAndSeesTheSummary) {
  StartBbs();
  LogIn("xtrn=LOTRIN");
  ASSERT_NE(caller, nullptr);
  ASSERT_TRUE(AtMenu(caller, InstalledWait(180000))) << Dump(caller) << ReadFile(logFile);
  EXPECT_NE(Row(caller, 23).find("Player: Jane Doe"), std::string::npos) << Dump(caller);
  ASSERT_TRUE(Turn(caller, "5", 'u', InstalledWait())) << Dump(caller);
  ASSERT_TRUE(Send(caller, "q") && WaitText(caller, "Are you sure? [Y/n]:")) << Dump(caller);
  ASSERT_TRUE(Send(caller, "y"));
  ASSERT_TRUE(WaitText(caller, "The House Says:", 90000)) << Dump(caller) << Logs();
  // Long enough for Synchronet to have cleared the screen, were it not
  // pausing.
  // A logon for this one program ends with a hang-up as soon as the program
  // is over: the line stays up only while Synchronet waits for the key.
  Pump(caller, 3000);
  EXPECT_FALSE(caller->outputEnded) << "hung up without waiting for a key\n" << Dump(caller);
  EXPECT_NE(Screen(caller).find("The House Says:"), std::string::npos)
      << "the summary is gone before a key\n"
      << Dump(caller);
  EXPECT_NE(Screen(caller).find("[Hit a key]"), std::string::npos) << Dump(caller);
  EXPECT_TRUE(Send(caller, "\r"));
  // The logon was for this program only: Synchronet hangs up after it.
  for (int i = 0; i < 300 && Pump(caller, 100); ++i) {
  }
  EXPECT_TRUE(caller->outputEnded) << Dump(caller);

  const std::string node = bbs + "/node1/";
  std::string dorinfo = ReadFile(node + "DORINFO1.DEF");
  int minutes = std::atoi(LineOf(dorinfo, 12).c_str());
  EXPECT_GT(minutes, 0) << dorinfo;
  EXPECT_EQ(LineOf(dorinfo, 7), "JANE") << dorinfo;
  std::string rec = ReadFile(node + "EXITINFO.BBS");
  ASSERT_EQ(rec.size(), kExitInfoSize);
  EXPECT_EQ(ExitTmLimit(rec), minutes);
  std::string log = ReadFile(logFile);
  EXPECT_NE(log.find("Executing external: " + in.wrapper + " " + node + " 1\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("Executing post external program execution module: postxtrn lotrin"),
            std::string::npos)
      << log;
}

// The seconds of a call that the door's own run takes are the clock's; the
// game's result must show to the minute.
constexpr long kSlack = 20;

// Seconds moved, as the game's result wants them give or take kSlack.
::testing::AssertionResult WithinSlack(long got, long want) {
  if (got >= want - kSlack && got <= want + kSlack) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got << " seconds, not " << want << " +- " << kSlack;
}

// A losing and a winning game change the caller's time left on the same
// call by the minutes the game says, in Standard I/O and in Socket I/O. The
// dice decide: the caller calls again (a turn a call) until both a win and
// a loss have been seen, each call measured by itself, so that every call
// after the first also shows it gets nothing of the one before.
class SbbsFlowTest : public SbbsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SbbsFlowTest, WinAndLossReachTheTimeLeft) {
  if (GetParam()) {
    door = "LOTRINS";
    AddSocketEntry();
  }
  AddProbe();
  StartBbs();
  bool won = false, lost = false;
  for (int call = 0; call < 12 && !(won && lost) && !HasFailure(); ++call) {
    std::remove(probeLog.c_str());
    LogIn("xtrn=PROBE");
    ASSERT_NE(caller, nullptr);
    ASSERT_TRUE(AtMenu(caller, InstalledWait(180000))) << Dump(caller) << ReadFile(logFile);
    const long result = PlayOne();
    ASSERT_NE(result, 0);
    (result > 0 ? won : lost) = true;
    LeaveAfterPause();
    EXPECT_TRUE(WithinSlack(Moved(), result * 60)) << "call " << call + 1 << "\n"
                                                   << ReadFile(probeLog) << ReadFile(logFile);
    for (const char* f : {"LOTRIN.RES", "LOTRIN.CLM", "LOTRIN.TKT"})
      EXPECT_FALSE(Exists(bbs + "/node1/" + f)) << f;
  }
  EXPECT_TRUE(won && lost) << "the dice gave only " << (won ? "wins" : "losses") << " in 12 calls";
}

INSTANTIATE_TEST_SUITE_P(Io, SbbsFlowTest, ::testing::Bool(), [](const auto& test) {
  return std::string(test.param ? "Socket" : "Stdio");
});

// A result left in the node directory by an earlier run (another nonce, or
// one already claimed) reaches no later call; a broken-even game changes
// nothing; the after-door step run again applies nothing more.
TEST_F(SbbsTest, LeftoversAndBrokeEvenChangeNothing) {
  const std::string node = bbs + "/node1/";
  WriteFile(node + "LOTRIN.RES", "node 1\nnonce 0123456789abcdef0123456789abcdef\nminutes 50\n");
  WriteFile(node + "LOTRIN.CLM", "node 1\nnonce 0123456789abcdef0123456789abcdef\nminutes -50\n");
  AddProbe("load('" + in.prefix +
           "/share/lotrin/lotrin-time.js'); lotrin_time('after'); note('again');\n");
  StartBbs();
  LogIn("xtrn=PROBE");
  ASSERT_NE(caller, nullptr);
  ASSERT_TRUE(AtMenu(caller, InstalledWait(180000))) << Dump(caller) << ReadFile(logFile);
  ASSERT_TRUE(Send(caller, "q") && WaitText(caller, "Are you sure? [Y/n]:")) << Dump(caller);
  ASSERT_TRUE(Send(caller, "y"));
  ASSERT_TRUE(WaitText(caller, "It seems you broke even", 90000)) << Dump(caller);
  LeaveAfterPause();
  EXPECT_TRUE(WithinSlack(Moved(), 0)) << ReadFile(probeLog);
  EXPECT_TRUE(WithinSlack(Moved("before", "again"), 0)) << ReadFile(probeLog);
  EXPECT_FALSE(Exists(node + "LOTRIN.RES"));
  EXPECT_FALSE(Exists(node + "LOTRIN.CLM"));
}

// A result claimed by an after-door step that was cut off before it
// removed it is never applied again, even beside the ticket it names.
TEST_F(SbbsTest, ClaimedResultIsNeverAppliedAgain) {
  const std::string node = bbs + "/node1/";
  AddProbe(
      "var t = new File(system.node_dir + 'LOTRIN.TKT'); t.open('w');\n"
      "t.writeln('node ' + bbs.node_num); t.writeln('user ' + user.number);\n"
      "t.writeln('nonce 00112233445566778899aabbccddeeff'); t.close();\n"
      "var c = new File(system.node_dir + 'LOTRIN.CLM'); c.open('w');\n"
      "c.writeln('node ' + bbs.node_num); c.writeln('nonce 00112233445566778899aabbccddeeff');\n"
      "c.writeln('minutes -30'); c.close();\n"
      "load('" +
      in.prefix + "/share/lotrin/lotrin-time.js'); lotrin_time('after'); note('again');\n");
  StartBbs();
  LogIn("xtrn=PROBE");
  ASSERT_NE(caller, nullptr);
  ASSERT_TRUE(AtMenu(caller, InstalledWait(180000))) << Dump(caller) << ReadFile(logFile);
  ASSERT_TRUE(Send(caller, "q") && WaitText(caller, "Are you sure? [Y/n]:")) << Dump(caller);
  ASSERT_TRUE(Send(caller, "y"));
  LeaveAfterPause();
  EXPECT_TRUE(WithinSlack(Moved("before", "again"), 0)) << ReadFile(probeLog);
}

// A caller who hangs up in the middle of a game settles nothing: the time
// left moves by the clock alone.
TEST_F(SbbsTest, HangUpChangesNothing) {
  AddProbe();
  StartBbs();
  LogIn("xtrn=PROBE");
  ASSERT_NE(caller, nullptr);
  ASSERT_TRUE(AtMenu(caller, InstalledWait(180000))) << Dump(caller) << ReadFile(logFile);
  // One coin a turn: three turns can never win the 60 minutes that would
  // break the bank and settle the game before the hang-up.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Turn(caller, "1", 'u', InstalledWait())) << Dump(caller);
  HangUpCaller(caller);
  ASSERT_TRUE(WaitPath(probeLog, 1000));
  for (int i = 0; i < 300 && ProbeNote("after").at < 0; ++i) usleep(100000);
  EXPECT_TRUE(WithinSlack(Moved(), 0)) << ReadFile(probeLog) << ReadFile(logFile);
  EXPECT_FALSE(Exists(bbs + "/node1/LOTRIN.RES"));
}

// With --settle-hangup on the door's command line, the same hang-up
// settles the turns played: their minutes reach the caller's time left on
// the same call.
TEST_F(SbbsTest, HangUpSettlesWithTheSwitch) {
  SettleHangUps();
  AddProbe();
  StartBbs();
  LogIn("xtrn=PROBE");
  ASSERT_NE(caller, nullptr);
  ASSERT_TRUE(AtMenu(caller, InstalledWait(180000))) << Dump(caller) << ReadFile(logFile);
  // One coin a turn (2 minutes won or lost each), as above.
  long result = 0;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(Turn(caller, "1", 'u', InstalledWait())) << Dump(caller);
    result += Row(caller, 2).find("Paying") != std::string::npos ? 2 : -2;
  }
  HangUpCaller(caller);
  ASSERT_TRUE(WaitPath(probeLog, 1000));
  for (int i = 0; i < 300 && ProbeNote("after").at < 0; ++i) usleep(100000);
  EXPECT_TRUE(WithinSlack(Moved(), result * 60))
      << ReadFile(probeLog) << ReadFile(logFile) << Logs();
  EXPECT_FALSE(Exists(bbs + "/node1/LOTRIN.RES")) << "the result was applied";
}

// Minutes won and lost across calls, as the caller's record in Synchronet's
// user base keeps them: each call logs in through the probe, plays one turn
// of 10 coins on Under Seven (20 minutes won or lost) and quits, or hangs up.
class SbbsMinutesTest : public SbbsTest {
 protected:
  // The door on the I/O method given, measured by the probe, for callers
  // whose day is one call long. Before StartBbs.
  void Prepare(bool socket, bool settleHangUps = false) {
    if (settleHangUps) SettleHangUps();
    if (socket) {
      door = "LOTRINS";
      AddSocketEntry();
    }
    AddProbe();
    DayOfOneCall();
  }

  struct Call {
    long result = 0;  // minutes won (+) or lost (-)
    Record before, after;
    long clock = 0;  // the most whole minutes the call can have taken
    long moved = 0;  // seconds the time left on the call moved across the door, less the clock's
    long leftBefore = 0;  // seconds left on the call as the door started
  };
  static std::string Says(const Call& c) {
    std::ostringstream out;
    out << "result " << c.result << ": bank " << c.before.bank << " -> " << c.after.bank
        << ", used today " << c.before.today << " -> " << c.after.today << ", a logon's time "
        << c.before.nextLogon << " -> " << c.after.nextLogon << ", clock " << c.clock
        << " min, time left on the call moved " << c.moved << " s";
    return out.str();
  }

  // One call of user 1 (Jane Doe) or 2 (John Roe). After a losing turn the
  // caller hangs up when hangUpOnLoss; otherwise the caller quits and takes
  // the key the pause after the door waits for.
  Call OneCall(bool hangUpOnLoss = false, int user = 1) {
    Call c;
    c.before = ReadRecord(user);
    const int logoffs = Logoffs();
    std::remove(probeLog.c_str());
    const std::time_t start = std::time(nullptr);
    LogIn("xtrn=PROBE", user == 1 ? "Jane Doe" : "John Roe", user == 1 ? "SECRET" : "OTHER");
    if (caller == nullptr || !AtMenu(caller, InstalledWait(180000))) {
      ADD_FAILURE() << "no game\n" << (caller ? Dump(caller) : "") << ReadFile(logFile);
      return c;
    }
    if (!Turn(caller, "10", 'u', InstalledWait())) {
      ADD_FAILURE() << "no turn\n" << Dump(caller);
      return c;
    }
    const bool lost = Row(caller, 2).find("Paying") == std::string::npos;
    if (lost && hangUpOnLoss) {
      c.result = -20;
      HangUpCaller(caller);
      CloseDoor(caller);
      caller = nullptr;
    } else {
      c.result = QuitAndSummary();
      EXPECT_EQ(c.result, lost ? -20 : 20) << Dump(caller);
      LeaveAfterPause();
    }
    EXPECT_TRUE(WaitLogoffs(logoffs + 1)) << ReadFile(logFile);
    c.clock = static_cast<long>(std::time(nullptr) - start) / 60;
    c.moved = Moved();
    c.leftBefore = ProbeNote("before").left;
    c.after = ReadRecord(user);
    for (const char* f : {"LOTRIN.RES", "LOTRIN.CLM", "LOTRIN.TKT"})
      EXPECT_FALSE(Exists(bbs + "/node1/" + f)) << f;
    return c;
  }

  // What every settled call does: a win goes to the minute bank; a loss
  // comes out of the bank first, and what the bank cannot cover is counted
  // as minutes used today. The time left moves by the result at once on the
  // call, and the time a later logon starts with moves by it too.
  void ExpectSettled(const Call& c) {
    if (midnight) return;
    const long lost = c.result < 0 ? -c.result : 0;
    const long fromBank = std::min(lost, c.before.bank);
    EXPECT_EQ(c.after.bank, c.result > 0 ? c.before.bank + c.result : c.before.bank - fromBank)
        << Says(c);
    const long clockToday = c.after.today - c.before.today - (lost - fromBank);
    EXPECT_GE(clockToday, 0) << Says(c);
    EXPECT_LE(clockToday, c.clock) << Says(c);
    // Synchronet shows no more than 32767 seconds left, on a call or at a
    // logon: a run of wins on a large bank reaches that, and the bank holds
    // what the time left cannot show.
    constexpr long kMostSecondsLeft = 32767;
    const long nextResult = std::min(c.result, kMostSecondsLeft / 60 - c.before.nextLogon);
    const long nextMoved = c.after.nextLogon - c.before.nextLogon;
    EXPECT_LE(nextMoved, nextResult) << Says(c);
    EXPECT_GE(nextMoved, nextResult - c.clock) << Says(c);
    const long callResult = std::min(c.result * 60, kMostSecondsLeft - c.leftBefore);
    EXPECT_TRUE(WithinSlack(c.moved, callResult)) << Says(c) << "\n"
                                                  << ReadFile(probeLog) << ReadFile(logFile);
  }
};

// Synchronet starts every caller's day afresh at midnight: calls that ran
// past it show nothing of the minutes used today.
constexpr const char* kPastMidnight = "the calls ran past midnight";

class SbbsBankTest : public SbbsMinutesTest, public ::testing::WithParamInterface<bool> {};

// A win goes to the minute bank, and the loss on a later call takes it back
// out: after a win of 20 and then a loss of 20 the bank and the time a
// logon starts with are what they were before the win. The dice decide, so
// the caller calls until a loss follows a win; with 200 minutes banked at
// first, the losses before that come out of the bank too.
TEST_P(SbbsBankTest, AWinThenALossLeaveTheBankAsItWas) {
  Prepare(GetParam());
  StartBbs();
  SetBank(200);
  bool won = false, done = false;
  Call win;
  for (int n = 0; n < 19 && !done && !HasFailure(); ++n) {
    const Call c = OneCall();
    if (midnight) GTEST_SKIP() << kPastMidnight;
    ExpectSettled(c);
    if (c.result > 0) {
      won = true;
      win = c;
    } else if (won) {
      done = true;
      EXPECT_EQ(c.after.bank, win.before.bank) << Says(win) << "\n" << Says(c);
      EXPECT_LE(c.after.nextLogon, win.before.nextLogon) << Says(win) << "\n" << Says(c);
      EXPECT_GE(c.after.nextLogon, win.before.nextLogon - win.clock - c.clock) << Says(win) << "\n"
                                                                               << Says(c);
    }
  }
  EXPECT_TRUE(done) << "the dice gave no loss after a win in 19 calls";
}

// A caller's door is killed in the middle of a game: nothing is settled
// and nothing reaches the caller's time. The caller's next game is settled,
// and the BBS itself dies while it waits for the caller's key after the
// door, before its module has taken the result: that result is never
// applied, neither to her nor to the next caller on the node, a second
// caller who, once the BBS runs again, gets his own game's result, once.
TEST_P(SbbsBankTest, AKilledDoorAndASecondCaller) {
  Prepare(GetParam());
  AddJohn();
  StartBbs();
  SetBank(30, 1);
  SetBank(30, 2);
  const std::string node = bbs + "/node1/";

  const Record jane = ReadRecord(1);
  const int logoffs = Logoffs();
  std::remove(probeLog.c_str());
  const std::time_t start = std::time(nullptr);
  LogIn("xtrn=PROBE");
  ASSERT_NE(caller, nullptr);
  ASSERT_TRUE(AtMenu(caller, InstalledWait(180000))) << Dump(caller) << ReadFile(logFile);
  ASSERT_TRUE(Turn(caller, "10", 'u', InstalledWait())) << Dump(caller);
  const pid_t pid = DoorPid();
  ASSERT_GT(pid, 0) << "no process runs " << in.door;
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  LeaveAfterPause();
  ASSERT_TRUE(WaitLogoffs(logoffs + 1)) << ReadFile(logFile);
  const long clock = static_cast<long>(std::time(nullptr) - start) / 60;
  EXPECT_TRUE(WithinSlack(Moved(), 0)) << ReadFile(probeLog);
  const Record killed = ReadRecord(1);
  if (midnight) GTEST_SKIP() << kPastMidnight;
  EXPECT_EQ(killed.bank, 30);
  EXPECT_GE(killed.today - jane.today, 0);
  EXPECT_LE(killed.today - jane.today, clock);
  for (const char* f : {"LOTRIN.RES", "LOTRIN.CLM", "LOTRIN.TKT"})
    EXPECT_FALSE(Exists(node + f)) << f;

  LogIn("xtrn=PROBE");
  ASSERT_NE(caller, nullptr);
  ASSERT_TRUE(AtMenu(caller, InstalledWait(180000))) << Dump(caller) << ReadFile(logFile);
  ASSERT_NE(PlayOne("10"), 0);
  ASSERT_TRUE(WaitText(caller, "[Hit a key]", 90000)) << Dump(caller);
  ASSERT_TRUE(Exists(node + "LOTRIN.RES")) << "the door settled the game";
  ASSERT_EQ(kill(sbbs, SIGKILL), 0);
  ASSERT_EQ(WaitChild(sbbs, 30000), 128 + SIGKILL);
  sbbs = -1;
  CloseDoor(caller);
  caller = nullptr;
  const Record died = ReadRecord(1);
  if (midnight) GTEST_SKIP() << kPastMidnight;
  EXPECT_EQ(died.bank, killed.bank);
  EXPECT_EQ(died.today, killed.today);

  NewPorts();
  StartBbs();
  const Call john = OneCall(false, 2);
  if (midnight) GTEST_SKIP() << kPastMidnight;
  ExpectSettled(john);
  EXPECT_EQ(john.before.bank, 30);
  EXPECT_NE(ReadFile(logFile).find("Node 1 <John Roe> Executing external program"),
            std::string::npos)
      << "John was not on the node Jane's result was left on\n"
      << ReadFile(logFile);
  const Record after = ReadRecord(1);
  if (midnight) GTEST_SKIP() << kPastMidnight;
  EXPECT_EQ(after.bank, died.bank);
  EXPECT_EQ(after.today, died.today);
}

INSTANTIATE_TEST_SUITE_P(Io, SbbsBankTest, ::testing::Bool(), [](const auto& test) {
  return std::string(test.param ? "Socket" : "Stdio");
});

// A loss of 20 minutes, by what the minute bank holds before the call.
struct LossCase {
  const char* name;
  long bank;       // the minute bank before the call
  long bankAfter;  // and after it
  long today;      // minutes counted as used today beyond the call's own
  bool hangUp;     // the caller hangs up after the losing turn (--settle-hangup)
};
constexpr LossCase kLossCases[] = {
    {"ABankOf30", 30, 10, 0, false},
    {"ABankOf5", 5, 0, 15, false},
    {"AnEmptyBank", 0, 0, 20, false},
    {"ABankOf5ThenAHangUp", 5, 0, 15, true},
    {"AnEmptyBankThenAHangUp", 0, 0, 20, true},
};

class SbbsLossTest : public SbbsMinutesTest,
                     public ::testing::WithParamInterface<std::tuple<bool, LossCase>> {};

// A loss comes out of the minute bank first; what the bank cannot cover
// comes off this call's time and is counted as minutes used today, so a
// later logon starts with 20 minutes less either way. A loss settled after
// the caller hung up costs the same as one settled by a quit. The caller
// calls until the dice give a loss, with the bank set before each call.
TEST_P(SbbsLossTest, TakesTheBankFirst) {
  const bool socket = std::get<0>(GetParam());
  const LossCase& lc = std::get<1>(GetParam());
  Prepare(socket, lc.hangUp);
  StartBbs();
  bool lost = false;
  for (int n = 0; n < 18 && !lost && !HasFailure(); ++n) {
    SetBank(lc.bank);
    const Call c = OneCall(lc.hangUp);
    if (midnight) GTEST_SKIP() << kPastMidnight;
    ExpectSettled(c);
    if (c.result > 0) continue;
    lost = true;
    EXPECT_EQ(c.after.bank, lc.bankAfter) << Says(c);
    EXPECT_GE(c.after.today - c.before.today, lc.today) << Says(c);
    EXPECT_LE(c.after.today - c.before.today, lc.today + c.clock) << Says(c);
    EXPECT_LE(c.after.nextLogon, c.before.nextLogon - 20) << Says(c);
    EXPECT_GE(c.after.nextLogon, c.before.nextLogon - 20 - c.clock) << Says(c);
    EXPECT_TRUE(WithinSlack(c.moved, -20 * 60)) << Says(c);
  }
  EXPECT_TRUE(lost) << "the dice gave no loss in 18 calls";
}

INSTANTIATE_TEST_SUITE_P(Io, SbbsLossTest,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(kLossCases)),
                         [](const auto& test) {
                           return std::string(std::get<0>(test.param) ? "Socket" : "Stdio") + "_" +
                                  std::get<1>(test.param).name;
                         });

// lotrin-spy, installed beside the wrapper, attached to the door a caller
// plays under Synchronet: the caller's screen, a status page, two minutes
// more in both drop files, a chat both ways; after it detaches the caller
// plays on.
TEST_F(SbbsTest, ASpyHasTheSysopsSeat) {
  const std::string spyDir = root + "/spy";
  env.emplace_back("LOTRIN_SPY_DIR", spyDir);
  StartBbs();
  LogIn("xtrn=LOTRIN");
  ASSERT_NE(caller, nullptr);
  ASSERT_TRUE(AtMenu(caller, InstalledWait(180000))) << Dump(caller) << ReadFile(logFile);
  ASSERT_TRUE(Exists(in.bin + "/lotrin-spy")) << "installed beside the wrapper";
  const std::string node = bbs + "/node1/";
  const int before = ExitTmLimit(ReadFile(node + "EXITINFO.BBS"));

  NodeDir here{root, root + "/", root + "/"};
  Door* spy = StartDoor(here, {"1"}, {}, {{"LD_PRELOAD", ""}, {"LOTRIN_SPY_DIR", spyDir}},
                        in.bin + "/lotrin-spy");
  ASSERT_NE(spy, nullptr);
  EXPECT_TRUE(WaitText(spy, "Player: Jane Doe", 10000)) << Dump(spy) << spy->raw << Logs();
  ASSERT_TRUE(Send(spy, "\x1bOR"));  // F3
  EXPECT_TRUE(WaitRow(spy, 24, "Program started on: ")) << Dump(spy);
  ASSERT_TRUE(Send(spy, "\x1b[A"));
  bool more = false;
  for (int i = 0; i < 200 && !more; ++i) {
    Pump(caller, 50);
    more = ExitTmLimit(ReadFile(node + "EXITINFO.BBS")) == before + 2;
  }
  EXPECT_TRUE(more) << "EXITINFO.BBS has two minutes more";
  EXPECT_EQ(std::atoi(LineOf(ReadFile(node + "DORINFO1.DEF"), 12).c_str()), before + 2);

  ASSERT_TRUE(Send(spy,
                   "\x1b"
                   "c"));
  ASSERT_TRUE(WaitText(caller, "SYSOP Breaking In For Chat....")) << Dump(caller);
  ASSERT_TRUE(Send(spy, "Hello caller"));
  EXPECT_TRUE(WaitText(caller, "Hello caller")) << Dump(caller);
  ASSERT_TRUE(Send(caller, " and sysop"));
  EXPECT_TRUE(WaitText(spy, "Hello caller and sysop")) << Dump(spy);
  ASSERT_TRUE(SendSlow(spy, "\x1b", 150));
  bool left = false;
  for (int i = 0; i < 200 && !left; ++i) {
    Pump(caller, 50);
    left = caller->raw.find("SYSOP leaving Chat... ") != std::string::npos;
  }
  EXPECT_TRUE(left) << Dump(caller);
  ASSERT_TRUE(AtMenu(caller, InstalledWait())) << Dump(caller);

  ASSERT_TRUE(Send(spy, "\x1d"));  // Ctrl-]: detach
  EXPECT_EQ(WaitExit(spy), 0) << spy->raw;
  CloseDoor(spy);
  EXPECT_NE(PlayOne(), 0);
  LeaveAfterPause();
}

}  // namespace
}  // namespace lotrin::install
