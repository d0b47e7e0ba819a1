// Directories the BBS's user may not write, as a sysop's installation has
// them: the door's own directory, or the node directory. The door runs as
// an unprivileged user (nobody) when the tests run as root, with setpriv
// changing the user before libfaketime is loaded; as any other user the
// directories are simply made read-only. Every run: the clock frozen at
// 2026-12-20 10:17:05, one won turn of 5 coins (1+3, under), then quit.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <regex>

#include "door_fixture.h"

namespace lotrin::e2e {
namespace {

constexpr uid_t kNobody = 65534;
const std::string kStamp = " ! 12-20-26  10:17:05   ";
const std::string kWonTen = "12-20-2026 10:17 Jane Doe:\r\n--1 turns, Won 10 minutes\r\n";
const std::string kWriteProtected = "CRITICAL ERROR : Disk is write-protected";

class ReadOnlyTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    asRoot = geteuid() == 0;
    ASSERT_EQ(chmod(node.root.c_str(), 0755), 0) << std::strerror(errno);
  }
  void TearDown() override {
    // Writable again, so that the tree can be removed.
    for (const std::string* dir : {&node.doorDir, &node.nodeDir}) {
      if (chmod(dir->c_str(), 0755) != 0) ADD_FAILURE() << *dir << ": " << std::strerror(errno);
    }
    DoorTest::TearDown();
  }

  // The path as the user the door runs as: owned by it, or not writable.
  void Writable(const std::string& path) {
    if (asRoot) {
      ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0) << path << ": " << std::strerror(errno);
    }
  }
  void ReadOnly(const std::string& dir) {
    if (!asRoot) {
      ASSERT_EQ(chmod(dir.c_str(), 0555), 0) << dir << ": " << std::strerror(errno);
    }
  }

  Door* StartAsTheBbsUser() {
    if (!asRoot) return Start();
    const std::string lib = FakeTimeLibrary();
    EXPECT_FALSE(lib.empty()) << "libfaketime is needed";
    door = StartDoor(node,
                     {"--reuid=65534", "--regid=65534", "--clear-groups", "env",
                      "LD_PRELOAD=" + lib, node.doorDir + "lotrin", "2", "60", "20"},
                     clock, {{"LD_PRELOAD", ""}}, "/usr/bin/setpriv");
    return door;
  }

  // One won turn, then quit; the exit code.
  int PlayAndQuit() {
    EXPECT_TRUE(AtMenu()) << Dump(door);
    EXPECT_TRUE(Turn("5", 'u')) << Dump(door);
    return Quit();
  }

  bool asRoot = false;
};

// The door's directory is read-only: the player log and the turns file
// cannot be written. The caller's time still goes back to the BBS; then
// the run ends with a run-time error, shown to the sysop (no log can hold
// it), instead of the turns going uncounted without a word.
TEST_F(ReadOnlyTest, DoorDirectory) {
  for (const char* f : {"DORINFO1.DEF", "EXITINFO.BBS"}) Writable(NodeFile(f));
  Writable(node.nodeDir);
  ReadOnly(node.doorDir);
  ASSERT_NE(StartAsTheBbsUser(), nullptr);
  EXPECT_EQ(PlayAndQuit(), 150) << Dump(door);
  const std::regex shown(kStamp + "Error : 150 @ [0-9A-F]{4}:[0-9A-F]{4}\n" + kStamp +
                         kWriteProtected + "\n");
  EXPECT_TRUE(std::regex_search(Screen(door), shown)) << Dump(door);
  ExpectBbsTime(70, 5, "70");
  for (const char* f : {"Lotrin.TRN", "Lotrin.LCK", "LT_01.LOG", "LT_01.ERR"}) {
    EXPECT_FALSE(Exists(DoorFile(f))) << f;
  }
}

// The node directory takes no new file (the drop files themselves may be
// written): the new DORINFO cannot be made beside the old one, which is
// found before EXITINFO is touched. Both drop files stay as the BBS wrote
// them, and the run ends with a run-time error that says a write was
// refused, logged in the player log and shown to the sysop; the day's
// files, written before, hold the game.
TEST_F(ReadOnlyTest, NodeDirectory) {
  for (const char* f : {"DORINFO1.DEF", "EXITINFO.BBS"}) Writable(NodeFile(f));
  Writable(node.doorDir);
  Writable(DoorFile("Lotrin.DTE"));
  ReadOnly(node.nodeDir);
  const std::string dorinfoBefore = ReadFile(NodeFile("DORINFO1.DEF"));
  const std::string exitinfoBefore = Exitinfo();
  ASSERT_NE(StartAsTheBbsUser(), nullptr);
  EXPECT_EQ(PlayAndQuit(), 150) << Dump(door);
  EXPECT_NE(Screen(door).find(kStamp + kWriteProtected), std::string::npos) << Dump(door);
  EXPECT_EQ(ReadFile(NodeFile("DORINFO1.DEF")), dorinfoBefore);
  EXPECT_EQ(Exitinfo(), exitinfoBefore);
  const std::string log = ReadFile(DoorFile("LT_01.LOG"));
  EXPECT_EQ(log.substr(0, kWonTen.size()), kWonTen);
  EXPECT_NE(log.find(kStamp + kWriteProtected + "\r\n\r\n"), std::string::npos) << log;
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), "Jane Doe:1\r\n");
}

}  // namespace
}  // namespace lotrin::e2e
