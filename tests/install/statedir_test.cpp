// A door built to keep the files it changes apart from the program, as the
// Debian package has it: the program's directory stays as it was installed,
// and the date file, the turns, the logs, the sysop log and the debug log
// are in the state directory. The door is one the calling script made and
// names in the environment: a build with LOTRIN_STATE_DIR
// (statedir_build.sh) or the installed package, played as a member of the
// lotrin group (package_check.sh). Without them the case is skipped.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "door_fixture.h"
#include "installed.h"

namespace lotrin::install {
namespace {

using namespace lotrin::e2e;
namespace fs = std::filesystem;

std::string Var(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

// The regular files directly in dir, with their bytes.
std::map<std::string, std::string> FilesIn(const std::string& dir) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (e.is_regular_file()) out[e.path().filename().string()] = ReadFile(e.path().string());
  }
  return out;
}

class StateApart : public ::testing::Test {
 protected:
  void SetUp() override {
    wrapper = Var("LOTRIN_APART_WRAPPER");
    doorDir = Var("LOTRIN_APART_DOOR_DIR");
    state = Var("LOTRIN_APART_STATE_DIR");
    user = Var("LOTRIN_APART_USER");
    if (wrapper.empty() || doorDir.empty() || state.empty()) {
      GTEST_SKIP() << "run by tests/install/statedir_build.sh and package_check.sh";
    }
    if (!user.empty() && geteuid() != 0) GTEST_SKIP() << "playing as " << user << " needs root";
    node = MakeNode();
    ASSERT_EQ(chmod(node.root.c_str(), 0755), 0);
    Dorinfo d;
    d.port = "COM1";  // the caller on the wrapper's standard I/O
    WriteFile(node.nodeDir + "DORINFO1.DEF", DorinfoText(d));
    if (!user.empty()) {
      Result r = RunProgram({"/bin/chown", "-R", user, node.nodeDir}, BaseEnv(node.root), "/");
      ASSERT_EQ(r.status, 0) << r.output;
    }
    program = FilesIn(doorDir);
    ASSERT_EQ(program.count("Lotrin.ANS"), 1u) << "the door's art in " << doorDir;
  }
  void TearDown() override {
    CloseDoor(door);
    if (!node.root.empty()) RemoveNode(node);
  }
  // The wrapper on the harness's pty, as the BBS's user would start it: a
  // member of the group, without privileges.
  void Start(EnvList env = {}) {
    std::vector<std::string> args = {node.nodeDir, "1"};
    std::string run = wrapper;
    if (!user.empty()) {
      // The clock's preload only from the user's own processes on: one in
      // root's setpriv would make its shared clock root's.
      args.insert(args.begin(), {"--reuid=" + user, "--regid=" + user, "--init-groups", "--",
                                 "/usr/bin/env", "LD_PRELOAD=" + FakeTimeLibrary(), wrapper});
      run = "/usr/bin/setpriv";
      env.emplace_back("LD_PRELOAD", "");
    }
    door = StartDoor(node, args, {}, std::move(env), run);
    ASSERT_NE(door, nullptr);
    door->cp437 = true;
    door->bbsTerminal = true;
  }
  std::string State(const std::string& name) const { return state + "/" + name; }

  std::string wrapper, doorDir, state, user;
  std::map<std::string, std::string> program;
  NodeDir node;
  Door* door = nullptr;
};

TEST_F(StateApart, EveryFileTheDoorChangesIsInTheStateDirectory) {
  // A replacement a killed run left behind goes at the next start.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const std::string leftover = State(".Lotrin.TRN." + std::to_string(child) + ".0.tmp");
  WriteFile(leftover, "half a file");

  Start({{"OM_DEBUG", "ON"}});
  ASSERT_TRUE(AtMenu(door, InstalledWait())) << Dump(door);
  EXPECT_FALSE(Exists(leftover));
  ASSERT_TRUE(Turn(door, "5", 'u', InstalledWait())) << Dump(door);
  ASSERT_EQ(Quit(door), 0) << Dump(door);
  CloseDoor(door);

  // A new day: the date file there (the package's copy of the shipped one,
  // or none) now holds today.
  EXPECT_EQ(ReadFile(State("Lotrin.DTE")), kDay20Dec2026);
  EXPECT_EQ(ReadFile(State("Lotrin.TRN")), "Jane Doe:1\r\n");
  EXPECT_EQ(Lines(ReadFile(State("LT_01.LOG"))).size(), 2u);
  EXPECT_NE(ReadFile(State("LT_01.SYSOP")).find("lotrin-door: node 1, DORINFO1.DEF"),
            std::string::npos);
  EXPECT_NE(ReadFile(State("DEBUG01.OMD")).find("\r\n % 12-20-26  10:17:05   "), std::string::npos);

  // The caller hangs up on the next call: the error log.
  Start();
  ASSERT_TRUE(AtMenu(door, InstalledWait())) << Dump(door);
  HangUpCaller(door);
  EXPECT_EQ(WaitExit(door), 1);
  EXPECT_NE(ReadFile(State("LT_01.ERR")).find("Carrier Lost"), std::string::npos);

  EXPECT_EQ(FilesIn(doorDir), program) << "the program's directory stays as it was";
  if (!user.empty()) {
    // Written as the caller's user, in the group of the directory.
    struct stat dir {};
    ASSERT_EQ(stat(state.c_str(), &dir), 0);
    for (const char* name : {"Lotrin.DTE", "Lotrin.TRN", "LT_01.LOG", "LT_01.SYSOP"}) {
      struct stat st {};
      ASSERT_EQ(stat(State(name).c_str(), &st), 0) << name;
      EXPECT_EQ(st.st_gid, dir.st_gid) << name;
    }
  }
}

}  // namespace
}  // namespace lotrin::install
