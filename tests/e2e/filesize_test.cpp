// The door under a file-size limit (RLIMIT_FSIZE, as `ulimit -f` sets it)
// of 1024 bytes: an EXITINFO.BBS of 2363 bytes or more cannot be written
// whole. The write fails (EFBIG) instead of the door dying of SIGXFSZ half
// way through the record, and the run ends with a run-time error, logged
// in the player log: the drop files stay byte for byte as the BBS wrote
// them, no new file is left beside them, and the day's files count
// nothing. Without the limit the next run plays on them as usual. The
// clock is frozen at 2026-12-20 10:17:05: one turn of 5 coins on "under"
// wins 10 minutes.
#include <signal.h>

#include <regex>

#include "door_fixture.h"
#include "older_records.h"

namespace lotrin::e2e {
namespace {

constexpr long long kLimit = 1024;
const std::string kStamp = " ! 12-20-26  10:17:05   ";

struct LimitCase {
  const char* name;
  std::string exitinfo;  // EXITINFO.BBS as the BBS wrote it
  bool plays;            // the game reaches the settlement (RA 2.00), or the
                         // conversion at start fails
  const char* backup;    // the backup the failed conversion leaves, or nullptr
};

class FileSizeLimit : public DoorTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(FileSizeLimit, FailedWriteLeavesTheDropFilesAsTheBbsWroteThem) {
  const LimitCase& c = GetParam();
  WriteFile(NodeFile("EXITINFO.BBS"), c.exitinfo);
  const std::string dorinfoBefore = ReadFile(NodeFile("DORINFO1.DEF"));
  ChildLimits limits;
  limits.fileSize = kLimit;
  door = StartDoor(node, {"2", "60", "20"}, clock, {}, {}, limits);
  ASSERT_NE(door, nullptr);
  if (c.plays) {
    ASSERT_TRUE(AtMenu()) << Dump(door);
    ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
    EXPECT_EQ(Quit(), 101) << Dump(door);
  } else {
    EXPECT_EQ(WaitExit(door), 101) << Dump(door);
  }
  EXPECT_NE(door->exitStatus, 128 + SIGXFSZ);
  const std::regex shown(kStamp + "Error : 101 @ [0-9A-F]{4}:[0-9A-F]{4}\n" + kStamp +
                         "I/O ERROR : Disk write error\n");
  EXPECT_TRUE(std::regex_search(Screen(door), shown)) << Dump(door);
  CloseDoor(door);
  door = nullptr;

  EXPECT_TRUE(Exitinfo() == c.exitinfo) << "EXITINFO.BBS as the BBS wrote it";
  EXPECT_EQ(ReadFile(NodeFile("DORINFO1.DEF")), dorinfoBefore);
  std::vector<std::string> left = {"EXITINFO.BBS"};
  if (c.backup != nullptr) {
    left.insert(left.begin(), c.backup);
    EXPECT_TRUE(ReadFile(NodeFile(c.backup)) == c.exitinfo) << "the backup is the BBS's record";
  }
  EXPECT_EQ(ExitinfoEntries(node.nodeDir), left) << "no new file left beside them";
  // The turns file is committed with the drop files or not at all.
  EXPECT_TRUE(!Exists(DoorFile("Lotrin.TRN")) || ReadFile(DoorFile("Lotrin.TRN")).empty())
      << "a turn counted whose minutes the BBS never got: " << ReadFile(DoorFile("Lotrin.TRN"));
  const std::string log = ReadFile(DoorFile("LT_01.LOG"));
  const std::regex logged(kStamp + "Error : 101 \\([0-9A-F]{4}:[0-9A-F]{4}\\)\r\n" + kStamp +
                          "I/O ERROR : Disk write error\r\n\r\n");
  EXPECT_TRUE(std::regex_search(log, logged)) << log;

  // Without the limit the next call plays and settles.
  Start();
  ASSERT_TRUE(AtMenu()) << Dump(door);
  EXPECT_EQ(Quit(), 0) << Dump(door);
  EXPECT_EQ(ExitinfoEntries(node.nodeDir), std::vector<std::string>{"EXITINFO.BBS"});
  EXPECT_EQ(Exitinfo().size(), c.exitinfo.size());
}

INSTANTIATE_TEST_SUITE_P(DropFiles, FileSizeLimit,
                         ::testing::Values(
                             // The settlement: the time words at 721 and 1293 lie on both sides of
                             // the limit, where a record patched in place tore.
                             LimitCase{"Ra200", ExitInfoBytes(ExitInfo{}), true, nullptr},
                             // A longer record is read as its first 2363 bytes, and goes back
                             // whole or not at all.
                             LimitCase{"LongerRa200", ExitInfoBytes(ExitInfo{}) + "\x01\x02\x03",
                                       true, nullptr},
                             // The RemoteAccess 2.00 form cannot be made at start: the run ends
                             // there, the backup beside the BBS's file (the next start removes it).
                             LimitCase{"Qbbs276", OlderRecord(kQbbs276), false, "EXITINFO.276"}),
                         ByName());

}  // namespace
}  // namespace lotrin::e2e
