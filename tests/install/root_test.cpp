// The scripts that run as root write nothing through a link the BBS's user
// planted: links in the node directory (which that user owns) and in the
// door's directory (which that user's group may write, as the README sets it
// up) point at root's files, and after a game none of them has changed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <tuple>

#include "installed.h"

namespace lotrin::install {
namespace {

using namespace lotrin::e2e;
namespace fs = std::filesystem;

constexpr uid_t kBbsUid = 65534;  // nobody
constexpr gid_t kBbsGid = 65534;  // nogroup

struct Entry {
  std::string content;
  mode_t mode;
  uid_t uid;
  gid_t gid;
  long mtimeNs;
  bool operator==(const Entry&) const = default;
};

// Every entry under dir, links not followed.
std::map<std::string, Entry> Snapshot(const std::string& dir) {
  std::map<std::string, Entry> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    struct stat st {};
    std::string p = e.path().string();
    if (lstat(p.c_str(), &st) != 0) continue;
    Entry en{S_ISREG(st.st_mode) ? ReadFile(p) : std::string(), st.st_mode, st.st_uid, st.st_gid,
             st.st_mtim.tv_sec * 1000000000L + st.st_mtim.tv_nsec};
    out[p] = en;
  }
  return out;
}

struct Owner {
  bool regular;
  uid_t uid;
};
Owner OwnerOf(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return {false, static_cast<uid_t>(-1)};
  return {S_ISREG(st.st_mode), st.st_uid};
}

class RootTest : public InstalledTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    InstalledTest::SetUp();
    ASSERT_EQ(chmod(node.root.c_str(), 0755), 0);
    // The README's set-up: the door's directory and its date file writable
    // for the BBS's group; the node directory belongs to the BBS's user.
    Result r = RunProgram({"/bin/sh", "-c",
                           "chgrp nogroup \"$0\" \"$0/Lotrin.DTE\" && chmod 2775 \"$0\" && "
                           "chmod 664 \"$0/Lotrin.DTE\"",
                           in.doorDir},
                          BaseEnv(node.root), node.root);
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_EQ(chown(node.nodeDir.c_str(), kBbsUid, kBbsGid), 0);

    outside = node.root + "/outside";
    ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
    for (const char* v : {"victim-dorinfo", "victim-exitinfo", "victim-log"}) {
      WriteFile(outside + "/" + v, std::string("root's own ") + v + "\n");
    }
    Plant(node.nodeDir + "DORINFO1.DEF", outside + "/victim-dorinfo");
    Plant(node.nodeDir + "EXITINFO.BBS", outside + "/victim-exitinfo");
    Plant(node.nodeDir + "exitinfo.bbs", outside + "/victim-exitinfo");
    Plant(in.doorDir + "/LT_01.SYSOP", outside + "/victim-log");
    before = Snapshot(outside);
  }
  // A link as the BBS's user would plant it.
  void Plant(const std::string& at, const std::string& to) {
    ASSERT_EQ(symlink(to.c_str(), at.c_str()), 0) << at;
    ASSERT_EQ(lchown(at.c_str(), kBbsUid, kBbsGid), 0) << at;
  }
  // Runs program as root on the harness's pty, without the clock preload
  // (which must not be loaded into a program that changes user).
  void Start(const std::string& program, std::vector<std::string> args) {
    door = StartDoor(node, std::move(args), {}, {{"LD_PRELOAD", ""}, {"FAKETIME", ""}}, program);
    ASSERT_NE(door, nullptr);
    door->cp437 = true;
    door->bbsTerminal = true;
  }
  void ExpectNothingOutsideChanged() {
    EXPECT_TRUE(Snapshot(outside) == before) << "a file outside the node directory changed";
    for (const char* v : {"victim-dorinfo", "victim-exitinfo", "victim-log"}) {
      EXPECT_EQ(ReadFile(outside + "/" + v), std::string("root's own ") + v + "\n");
    }
  }
  void ExpectDropFilesOfTheBbsUser() {
    for (const char* f : {"DORINFO1.DEF", "EXITINFO.BBS"}) {
      Owner o = OwnerOf(node.nodeDir + f);
      EXPECT_TRUE(o.regular) << f << " is a file of its own, the link replaced";
      EXPECT_EQ(o.uid, kBbsUid) << f << " was written as the BBS's user";
    }
    EXPECT_FALSE(Exists(node.nodeDir + "exitinfo.bbs")) << "the other EXITINFO name is gone";
    Owner log = OwnerOf(in.doorDir + "/LT_01.LOG");
    EXPECT_TRUE(log.regular);
    EXPECT_EQ(log.uid, kBbsUid) << "the door ran as the BBS's user";
  }

  std::string outside;
  std::map<std::string, Entry> before;
};

// agetty runs lotrin-serial as root on the caller's line.
TEST_F(RootTest, SerialScriptBecomesTheBbsUserBeforeWritingAnything) {
  Start(in.serial, {node.nodeDir, "1", "nobody"});
  ASSERT_TRUE(WaitText(door, "Your first and last name:")) << Dump(door);
  ASSERT_TRUE(Send(door, "Jane Doe\r"));
  ASSERT_TRUE(PlayAndQuit(door, InstalledPlay())) << Dump(door);
  EXPECT_EQ(WaitExit(door), 0) << Dump(door);
  ExpectNothingOutsideChanged();
  ExpectDropFilesOfTheBbsUser();
  EXPECT_EQ(LineOf(ReadFile(node.nodeDir + "DORINFO1.DEF"), 7), "Jane");
}

// A BBS that runs its doors as root: the wrapper becomes the owner of the
// node directory first.
TEST_F(RootTest, WrapperRunAsRootBecomesTheOwnerOfTheNodeDirectory) {
  WriteFile(node.nodeDir + "DOOR.SYS", Sample("mystic/DOOR.SYS"));
  ASSERT_EQ(chown((node.nodeDir + "DOOR.SYS").c_str(), kBbsUid, kBbsGid), 0);
  Start(in.wrapper, {node.nodeDir, "1"});
  ASSERT_TRUE(PlayAndQuit(door, InstalledPlay())) << Dump(door);
  EXPECT_EQ(WaitExit(door), 0) << Dump(door);
  ExpectNothingOutsideChanged();
  ExpectDropFilesOfTheBbsUser();
}

// Root's own node directory, but others may write it or the door's
// directory: the wrapper refuses and writes nothing.
TEST_F(RootTest, WrapperRunAsRootRefusesDirectoriesOthersMayWrite) {
  ASSERT_EQ(chown(node.nodeDir.c_str(), 0, 0), 0);
  WriteFile(node.nodeDir + "DOOR.SYS", Sample("mystic/DOOR.SYS"));
  struct Case {
    const char* name;
    mode_t nodeMode;
    const char* says;
  };
  const Case cases[] = {
      {"a node directory its group may write", 0775, "which other users may write"},
      {"a door directory its group may write (the README's set-up)", 0755,
       "refusing to run the door as root"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(chmod(node.nodeDir.c_str(), c.nodeMode), 0);
    auto nodeBefore = Snapshot(node.nodeDir);
    Result r =
        RunProgram({in.wrapper, "-l", "-", node.nodeDir, "1"}, BaseEnv(node.root), node.root);
    EXPECT_EQ(r.status, 6) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_TRUE(Snapshot(node.nodeDir) == nodeBefore) << "nothing written";
  }
  ExpectNothingOutsideChanged();
}

}  // namespace
}  // namespace lotrin::install
