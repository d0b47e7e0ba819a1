// The door under a real Synchronet: a copy of the runtime named by
// LOTRIN_SBBS, Lotrin added with Synchronet's own installer from the
// installed tree's install-xtrn.ini, and a caller who logs in over RLogin
// straight into the door ("xtrn=LOTRIN"), plays and quits.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "installed.h"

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
    char templ[] = "/tmp/lsbbs-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root = templ;
    bbs = root + "/bbs";
    Result cp = RunProgram({"/bin/cp", "-r", runtime, bbs}, BaseEnv(root), root, 120000);
    ASSERT_EQ(cp.status, 0) << cp.output;
    Result w = RunProgram({"/bin/chmod", "-R", "u+w", bbs}, BaseEnv(root), root);
    ASSERT_EQ(w.status, 0) << w.output;
    for (const char* d : {"/data", "/data/user", "/mods", "/temp"})
      ASSERT_TRUE(Exists(bbs + d) || mkdir((bbs + d).c_str(), 0755) == 0) << d;

    rloginPort = FreePort();
    std::string ini = ReadFile(bbs + "/ctrl/sbbs.ini");
    ini = SetIniKey(ini, "CtrlDirectory", bbs + "/ctrl/");
    ini = SetIniKey(ini, "TempDirectory", bbs + "/temp/");
    ini = SetIniKey(ini, "TelnetPort", std::to_string(FreePort()));
    ini = SetIniKey(ini, "RLoginPort", std::to_string(rloginPort));
    ini = SetIniKey(ini, "SSHPort", std::to_string(FreePort()));
    WriteFile(bbs + "/ctrl/sbbs.ini", ini);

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

  void TearDown() override {
    CloseDoor(caller);
    if (sbbs > 0) {
      kill(sbbs, SIGTERM);
      if (WaitChild(sbbs, 30000) < 0) StopChild(sbbs);
    }
    if (!root.empty() && std::getenv("LOTRIN_KEEP_NODES") == nullptr) {
      RunProgram({"/bin/rm", "-rf", root}, BaseEnv("/"), "/");
    } else if (!root.empty()) {
      std::printf("kept %s\n", root.c_str());
    }
  }

  // Starts the BBS and waits for its RLogin server.
  void StartBbs() {
    logFile = root + "/sbbs.log";
    sbbs = Spawn({bbs + "/exec/sbbs", bbs + "/ctrl/sbbs.ini"}, env, bbs + "/exec", logFile);
    ASSERT_GT(sbbs, 0);
    ASSERT_TRUE(WaitListening(rloginPort, 30000)) << ReadFile(logFile);
  }

  // An RLogin caller on 127.0.0.1 whose terminal type runs the program.
  void LogIn(const std::string& terminal) {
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
        std::string(1, '\0') + "SECRET" + '\0' + "Jane Doe" + '\0' + terminal + "/38400" + '\0';
    ASSERT_EQ(write(s, hello.data(), hello.size()), static_cast<ssize_t>(hello.size()));
    caller = AttachCaller(s, true);
  }

  std::string root, bbs, logFile;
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
}

// A caller logs in straight into the door, plays a turn and quits: the
// closing summary stays on the screen until a key, the drop files are in the
// node directory, and the BBS logged the run.
TEST_F(SbbsTest, CallerPlaysAndSeesTheSummary) {
  StartBbs();
  LogIn("xtrn=LOTRIN");
  ASSERT_NE(caller, nullptr);
  ASSERT_TRUE(AtMenu(caller, 60000)) << Dump(caller) << ReadFile(logFile);
  EXPECT_NE(Row(caller, 23).find("Player: Jane Doe"), std::string::npos) << Dump(caller);
  ASSERT_TRUE(Turn(caller, "5", 'u')) << Dump(caller);
  ASSERT_TRUE(Send(caller, "q") && WaitText(caller, "Are you sure? [Y/n]:")) << Dump(caller);
  ASSERT_TRUE(Send(caller, "y"));
  ASSERT_TRUE(WaitText(caller, "The House Says:", 30000)) << Dump(caller);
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

}  // namespace
}  // namespace lotrin::install
