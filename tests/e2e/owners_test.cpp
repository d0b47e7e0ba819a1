// The BBS's drop files stay the BBS's. The node directory belongs to the
// BBS's user (1234) and its group (4321), which may write it; so do
// EXITINFO.BBS and DORINFO1.DEF, mode 0660. The door runs as another member
// of that group (5678, groups 8765 and 4321), its own directory set up as
// the README says. Whatever the game settles, both files keep their owner,
// group, mode and inode, and hold the settled minutes. Only root can set
// this up; the door runs without it (setpriv changes the user before
// libfaketime is loaded). The clock is frozen at 2026-12-20 10:17:05: one
// turn of 5 coins on "under" wins 10 minutes.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "door_fixture.h"
#include "older_records.h"

namespace lotrin::e2e {
namespace {

constexpr uid_t kBbsUser = 1234;
constexpr gid_t kBbsGroup = 4321;

struct Attrs {
  uid_t uid = 0;
  gid_t gid = 0;
  mode_t mode = 0;
  ino_t ino = 0;
  bool operator==(const Attrs&) const = default;
};

void PrintTo(const Attrs& a, std::ostream* os) {
  *os << a.uid << ":" << a.gid << " " << std::oct << a.mode << std::dec << " inode " << a.ino;
}

Attrs AttrsOf(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) {
    ADD_FAILURE() << path << ": " << std::strerror(errno);
    return {};
  }
  return {st.st_uid, st.st_gid, st.st_mode & 07777, st.st_ino};
}

struct OwnerCase {
  const char* name;
  bool older;  // the BBS wrote a QuickBBS 2.76 EXITINFO.BBS, converted and handed back
  bool play;   // one won turn before the quit; else the caller quits at once
  int tmLimit, elapsed;
  const char* line12;
};

class BbsOwnsItsDropFiles : public DoorTest, public ::testing::WithParamInterface<OwnerCase> {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "another user's drop files need root to make";
    ASSERT_EQ(chmod(node.root.c_str(), 0755), 0) << std::strerror(errno);
    // The README's door directory: its group may write it and the date file.
    for (const std::string& path : {node.doorDir, DoorFile("Lotrin.DTE")}) {
      ASSERT_EQ(chown(path.c_str(), 0, kBbsGroup), 0) << path << ": " << std::strerror(errno);
    }
    ASSERT_EQ(chmod(node.doorDir.c_str(), 02775), 0);
    ASSERT_EQ(chmod(DoorFile("Lotrin.DTE").c_str(), 0664), 0);
    ASSERT_EQ(chown(node.nodeDir.c_str(), kBbsUser, kBbsGroup), 0) << std::strerror(errno);
    ASSERT_EQ(chmod(node.nodeDir.c_str(), 02775), 0);
  }
  void OwnedByTheBbs(const std::string& name) {
    ASSERT_EQ(chown(NodeFile(name).c_str(), kBbsUser, kBbsGroup), 0) << std::strerror(errno);
    ASSERT_EQ(chmod(NodeFile(name).c_str(), 0660), 0);
  }
  Door* StartAsAnotherMember() {
    const std::string lib = FakeTimeLibrary();
    EXPECT_FALSE(lib.empty()) << "libfaketime is needed";
    door = StartDoor(node,
                     {"--reuid=5678", "--regid=8765", "--groups=4321", "env", "LD_PRELOAD=" + lib,
                      node.doorDir + "lotrin", "2", "60", "20"},
                     clock, {{"LD_PRELOAD", ""}}, "/usr/bin/setpriv");
    return door;
  }
};

TEST_P(BbsOwnsItsDropFiles, AfterTheSettlement) {
  const OwnerCase& c = GetParam();
  const std::string original = OlderRecord(kQbbs276);
  if (c.older) WriteFile(NodeFile("EXITINFO.BBS"), original);
  OwnedByTheBbs("EXITINFO.BBS");
  OwnedByTheBbs("DORINFO1.DEF");
  const Attrs exitinfoBefore = AttrsOf(NodeFile("EXITINFO.BBS"));
  const Attrs dorinfoBefore = AttrsOf(NodeFile("DORINFO1.DEF"));

  ASSERT_NE(StartAsAnotherMember(), nullptr);
  ASSERT_TRUE(AtMenu()) << Dump(door);
  if (c.play) {
    ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
  }
  EXPECT_EQ(Quit(), 0) << Dump(door);
  CloseDoor(door);
  door = nullptr;

  EXPECT_EQ(AttrsOf(NodeFile("EXITINFO.BBS")), exitinfoBefore) << "EXITINFO.BBS stays the BBS's";
  EXPECT_EQ(AttrsOf(NodeFile("DORINFO1.DEF")), dorinfoBefore) << "DORINFO1.DEF stays the BBS's";
  if (c.older) {
    const std::string rec = Exitinfo();
    EXPECT_TRUE(SameOutsideTimeWords(rec, original, kOldElapsedAt, kOldTmLimitAt));
    EXPECT_EQ(WordAt(rec, kOldElapsedAt), c.elapsed);
    EXPECT_EQ(WordAt(rec, kOldTmLimitAt), c.tmLimit);
    Dorinfo d = dorinfo;
    d.minutes = c.line12;
    EXPECT_EQ(ReadFile(NodeFile("DORINFO1.DEF")), DorinfoText(d));
  } else {
    ExpectBbsTime(c.tmLimit, c.elapsed, c.line12);
  }
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(node.nodeDir)) {
    left.push_back(e.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"DORINFO1.DEF", "EXITINFO.BBS"}))
      << "nothing left beside them";
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")),
            std::string("Jane Doe:") + (c.play ? "1" : "0") + "\r\n");
}

// A DORINFO1.DEF of the BBS's that its group may not write (0644): the
// door could neither write it over nor give a new one the BBS's user, so
// it says so at start, before a game is played that could not be settled,
// and ends as with a DORINFO1.DEF it cannot read; both files stay as the
// BBS wrote them.
using BbsDropFile = BbsOwnsItsDropFiles;
TEST_F(BbsDropFile, ADorinfoTheDoorMayNotWriteIsFoundAtStart) {
  OwnedByTheBbs("EXITINFO.BBS");
  OwnedByTheBbs("DORINFO1.DEF");
  ASSERT_EQ(chmod(NodeFile("DORINFO1.DEF").c_str(), 0644), 0);
  const std::string exitinfoText = Exitinfo(), dorinfoText = ReadFile(NodeFile("DORINFO1.DEF"));
  const Attrs before = AttrsOf(NodeFile("DORINFO1.DEF"));
  ASSERT_NE(StartAsAnotherMember(), nullptr);
  EXPECT_EQ(WaitExit(door), 4) << Dump(door);
  std::string shown = Screen(door);
  std::erase(shown, '\n');
  EXPECT_NE(shown.find("DORINFO1.DEF (File access denied)"), std::string::npos) << Dump(door);
  EXPECT_EQ(Screen(door).find("Player:"), std::string::npos) << "nothing played" << Dump(door);
  CloseDoor(door);
  door = nullptr;
  EXPECT_EQ(ReadFile(NodeFile("DORINFO1.DEF")), dorinfoText);
  EXPECT_EQ(AttrsOf(NodeFile("DORINFO1.DEF")), before);
  EXPECT_TRUE(Exitinfo() == exitinfoText);
}

INSTANTIATE_TEST_SUITE_P(
    GroupMember, BbsOwnsItsDropFiles,
    ::testing::Values(OwnerCase{"WonMinutes", false, true, 70, 5, "70"},
                      // A settlement of 0 minutes writes both files all the same.
                      OwnerCase{"QuitAtOnce", false, false, 60, 15, "60"},
                      // Converted at start and handed back at the end, both in place.
                      OwnerCase{"OlderFormWon", true, true, 70, 5, "70"}),
    ByName());

}  // namespace
}  // namespace lotrin::e2e
