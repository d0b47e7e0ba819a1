// The door as a sysop installs it: `cmake --install` of this build tree into
// a scratch prefix, the programs started from there as a BBS starts them,
// and the moves of a caller on the e2e harness's terminal.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "caller.h"
#include "harness.h"

namespace lotrin::install {

using e2e::Door;
using e2e::EnvList;
using e2e::NodeDir;

// Paths of an installed tree; directories end without "/".
struct Installed {
  std::string prefix, bin, sbin, doorDir, door, wrapper, serial, man;
};
// Installs the build tree into prefix (which must not exist yet). A failed
// install is a test failure.
Installed Install(const std::string& prefix);
// The paths of a tree installed at prefix, without installing.
Installed Layout(const std::string& prefix);

// A test on a tree freshly installed at node.root/prefix, beside the
// node's own directory; afterwards the caller's terminal, if one was
// started, is closed and the whole tree removed.
class InstalledTest : public ::testing::Test {
 protected:
  void SetUp() override {
    node = e2e::MakeNode();
    in = Install(node.root + "/prefix");
  }
  void TearDown() override {
    e2e::CloseDoor(door);
    door = nullptr;
    e2e::RemoveNode(node);
  }
  std::string NodeFile(const std::string& name) const { return node.nodeDir + name; }

  NodeDir node;
  Installed in;
  Door* door = nullptr;
};

// A minimal environment for programs the test starts itself (no clock
// preload): PATH, HOME, TZ, LANG, TERM and what a sanitizer build needs,
// then extra (an empty value removes a variable).
EnvList BaseEnv(const std::string& home, const EnvList& extra = {});

// Starts argv[0] (a path) in cwd with env. Its standard input is /dev/null,
// its standard output and error go to outFile (or /dev/null). Each pair
// (from, to) of keep puts the test's descriptor `from` on `to` in the child.
// No other descriptor of the test is inherited. The child leads a process
// group of its own. -1 and a test failure if the fork fails.
pid_t Spawn(const std::vector<std::string>& argv, const EnvList& env, const std::string& cwd,
            const std::string& outFile = {}, const std::vector<std::pair<int, int>>& keep = {});
// Waits for the child; its exit code (128 + signal if killed). At the
// deadline its process group is killed and the result is -1.
int WaitChild(pid_t pid, int timeoutMs);
// Kills the child's process group if it still runs, and reaps it.
void StopChild(pid_t pid);

struct Result {
  int status = -1;
  std::string output;  // standard output and error together
};
// Spawn + WaitChild, collecting the output.
Result RunProgram(const std::vector<std::string>& argv, const EnvList& env, const std::string& cwd,
                  int timeoutMs = 20000, const std::vector<std::pair<int, int>>& keep = {});

// A TCP port on 127.0.0.1 that nothing listens on just now.
int FreePort();
// n ports free at once, each different.
std::vector<int> FreePorts(int n);
// True once something listens on 127.0.0.1:port (read from /proc/net/tcp,
// so no connection is made), false after timeoutMs.
bool WaitListening(int port, int timeoutMs);
// True once path exists (any kind of entry), false after timeoutMs.
bool WaitPath(const std::string& path, int timeoutMs);

// How long the caller waits on an installed door (see caller.h), menuMs
// for the menu.
constexpr e2e::Patience InstalledWait(int menuMs = 15000) {
  return {menuMs, 10000, 10000};
}
// One turn of 5 coins on under, then Q and Y, with that patience.
inline e2e::Play InstalledPlay() {
  e2e::Play play;
  play.startMs = 15000;
  play.patience = InstalledWait();
  return play;
}

// The bytes of a sample node's file, rel under samples/ of the source tree.
std::string Sample(const std::string& rel);

// Line n (1-based) of a text file's bytes, without its line end; "" if the
// file is shorter.
std::string LineOf(const std::string& bytes, std::size_t n);
// True when every line of bytes ends in CR LF (crlf) or in a bare LF (!crlf).
bool AllLineEnds(const std::string& bytes, bool crlf);

}  // namespace lotrin::install
