// The sample node directories of samples/: one for each form of EXITINFO.BBS,
// each with the same caller, Jane Doe, with 60 minutes. On a copy of each
// the door plays a won turn and quits: the BBS finds its caller's record in
// its own form again, changed only in the two time words, and the drop file's
// minutes line. The clock is frozen at 2026-12-20 10:17:05, so a stake of 5 on
// "under" wins 10 minutes.
#include "door_fixture.h"
#include "older_records.h"

#ifndef LOTRIN_SOURCE_DIR
#error "LOTRIN_SOURCE_DIR must name the source tree"
#endif

namespace lotrin::e2e {
namespace {

struct SampleCase {
  const char* name;
  const char* dir;     // under samples/
  std::size_t size;    // of its EXITINFO.BBS
  const char* backup;  // made while the door runs; nullptr for the door's own form
  std::size_t elapsedAt;
  std::size_t tmLimitAt;
};
class Sample : public DoorTest, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(Sample, ConvertsThereAndBack) {
  const SampleCase& c = GetParam();
  const std::string dir = std::string(LOTRIN_SOURCE_DIR) + "/samples/" + c.dir + "/";
  const std::string drop = ReadFile(dir + "DORINFO1.DEF");
  const std::string original = ReadFile(dir + "EXITINFO.BBS");
  ASSERT_EQ(original.size(), c.size);
  ASSERT_EQ(Lines(drop).size(), 12u);
  EXPECT_EQ(Lines(drop)[3], "COM0");
  EXPECT_EQ(Lines(drop)[6] + " " + Lines(drop)[7], "JANE DOE");
  EXPECT_EQ(Lines(drop)[11], "60");
  EXPECT_EQ(original.substr(241, 9), "\x08Jane Doe") << "the caller's name in the record";
  EXPECT_EQ(WordAt(original, c.elapsedAt), 15);
  EXPECT_EQ(WordAt(original, c.tmLimitAt), 60);
  WriteFile(NodeFile("DORINFO1.DEF"), drop);
  WriteFile(NodeFile("EXITINFO.BBS"), original);

  Start();
  ASSERT_TRUE(AtMenu()) << Dump(door);
  EXPECT_EQ(Exitinfo().size(), kExitInfoSize);
  if (c.backup != nullptr) {
    EXPECT_TRUE(ReadFile(NodeFile(c.backup)) == original) << c.backup;
  } else {
    EXPECT_EQ(ExitinfoEntries(node.nodeDir), std::vector<std::string>{"EXITINFO.BBS"});
  }
  ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
  EXPECT_EQ(Quit(), 0) << Dump(door);

  const std::string rec = Exitinfo();
  EXPECT_TRUE(SameOutsideTimeWords(rec, original, c.elapsedAt, c.tmLimitAt));
  EXPECT_EQ(WordAt(rec, c.elapsedAt), 5);
  EXPECT_EQ(WordAt(rec, c.tmLimitAt), 70);
  EXPECT_EQ(ExitinfoEntries(node.nodeDir), std::vector<std::string>{"EXITINFO.BBS"});
  std::vector<std::string> want = Lines(drop);
  want[11] = "70";
  EXPECT_EQ(DorinfoLines(), want);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, Sample,
    ::testing::Values(
        SampleCase{"Ra200", "node", kExitInfoSize, nullptr, kRa200ElapsedAt, kRa200TmLimitAt},
        SampleCase{"Ra110", "ra110", kRa110.size, kRa110.backup, kOldElapsedAt, kOldTmLimitAt},
        SampleCase{"Qbbs275", "qbbs275", kQbbs275.size, kQbbs275.backup, kOldElapsedAt,
                   kOldTmLimitAt},
        SampleCase{"Qbbs276", "qbbs276", kQbbs276.size, kQbbs276.backup, kOldElapsedAt,
                   kOldTmLimitAt}),
    ByName());

}  // namespace
}  // namespace lotrin::e2e
