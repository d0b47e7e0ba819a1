// Finding the caller's node in USERON.BBS for every record size, the system
// directory from RA or QUICK, and the debug lines a look-up writes.
#include "bbslink/multinode.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bbslink/dropfile.h"
#include "console/console.h"
#include "console_rig.h"
#include "door/doorinfo.h"

namespace lotrin {
namespace {

namespace fs = std::filesystem;

// A row ties an exit-info form to the length in bytes of its USERON.BBS record and to the
// environment variable that names the system directory.
struct Form {
  const char* name;
  ExitInfoForm form;
  std::size_t recordSize;
  const char* variable;
};

// Records lie end to end, so the size decides where a node's record begins: the third one for RA
// 2.00 starts at 2 x 214 = byte 428. The first row must stay RA 2.00, because the debug line test
// takes it as kForms[0].
const Form kForms[] = {
    {"RA 2.00", ExitInfoForm::kRa200, 214, "RA"},
    {"RA 1.10", ExitInfoForm::kRa110, 104, "RA"},
    {"QBBS 2.76", ExitInfoForm::kQbbs276, 113, "QUICK"},
    {"QBBS 2.75", ExitInfoForm::kQbbs275, 66, "QUICK"},
};

class MultiNode : public ::testing::Test {
 protected:
  // The kit's look-ups read the door's record the rig's console is made
  // on; the console shows the sysop's warnings.
  DoorInfoRecord door;
  // Declared after door, since members are built in the order of declaration and the rig is made
  // on that record.
  testing::ConsoleRig rig{door};
  BbsExitInfo bbs;  // the form the start-up found

  void SetUp() override {
    // The process id keeps test programs that run side by side out of one another's directory.
    dir = fs::temp_directory_path() / ("multinode_" + std::to_string(getpid()));
    fs::create_directories(dir);
    door = DoorInfoRecord{};
    door.ProgramDir = dir.string() + "/";
    door.StateDir = door.ProgramDir;  // the debug log
    door.MultiNode = true;
    door.UserName = "Jane Doe";
    // A value inherited from the shell that starts the tests would otherwise send a look-up to a
    // real directory.
    unsetenv("RA");
    unsetenv("QUICK");
  }
  void TearDown() override {
    unsetenv("RA");
    unsetenv("QUICK");
    door = DoorInfoRecord{};
    fs::remove_all(dir);
  }
  // USERON.BBS with one record per name: string[35] first, then filler,
  // and for RemoteAccess 2.00 the attribute byte at 102.
  void WriteUseron(const Form& f, const std::vector<std::string>& names, std::uint8_t attr = 0) {
    std::string bytes;
    for (const std::string& n : names) {
      std::string rec(f.recordSize, '\x5A');
      rec[0] = static_cast<char>(n.size());
      for (std::size_t i = 0; i < 35; ++i) rec[1 + i] = i < n.size() ? n[i] : '\0';
      // The size test also guards the index, as 102 lies beyond the end of a 66-byte record.
      if (f.recordSize == 214) rec[102] = static_cast<char>(attr);
      bytes += rec;
    }
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // look-up opens it. An earlier USERON.BBS is replaced.
    std::ofstream(dir / "USERON.BBS", std::ios::binary) << bytes;
  }
  std::vector<std::string> DebugTexts() {
    std::ifstream in(dir / "DEBUG01.OMD", std::ios::binary);
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
      // getline takes off the line feed but leaves the carriage return of a CR LF end.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // The time stamp fills the first 24 characters. A line no longer than that has no text after
      // a stamp and is kept whole.
      out.push_back(line.size() > 24 ? line.substr(24) : line);  // " % MM-DD-YY  HH:MM:SS   "
    }
    return out;
  }
  fs::path dir;
};

TEST_F(MultiNode, FindsTheCallersNodeInEveryRecordSize) {
  for (const Form& f : kForms) {
    SCOPED_TRACE(f.name);
    bbs.form = f.form;
    // The end of the loop body switches this off, so the next form has to switch it on again.
    door.MultiNode = true;
    setenv(f.variable, dir.c_str(), 1);
    // Nodes are record positions counted from 1. Records 3 and 4 both match when case is ignored,
    // and the lower one is the answer.
    WriteUseron(f, {"Sam Sysop", "John Smith", "JANE DOE", "Jane Doe"});
    EXPECT_EQ(FindNode(rig.c, bbs), 3) << "the first match, letter case aside";
    EXPECT_EQ(NodeCount(rig.c, bbs), 4);
    EXPECT_EQ(ReadUseron(rig.c, bbs, 2).name, "John Smith");
    EXPECT_FALSE(ReadUseron(rig.c, bbs, 5).read);
    WriteUseron(f, {"Sam Sysop", "John Smith"});
    EXPECT_EQ(FindNode(rig.c, bbs), -1) << "not online";
    fs::remove(dir / "USERON.BBS");
    EXPECT_EQ(FindNode(rig.c, bbs), -1) << "no USERON.BBS";
    EXPECT_EQ(NodeCount(rig.c, bbs), 0);
    // The file is already gone here, so the answer 1 cannot come from a record.
    door.MultiNode = false;
    EXPECT_EQ(FindNode(rig.c, bbs), 1) << "no multi-node: node 1";
    unsetenv(f.variable);
  }
}

TEST_F(MultiNode, SystemDirectoryFromTheVariable) {
  bbs.form = ExitInfoForm::kRa200;
  setenv("RA", dir.c_str(), 1);
  EXPECT_EQ(GetSysDir(rig.c, bbs), dir.string() + "/") << "a separator is added";
  EXPECT_TRUE(door.MultiNode);
  // RA is still set in the environment, so the "./" below comes from the missing BBS type and not
  // from a missing variable.
  door = DoorInfoRecord{};
  bbs = BbsExitInfo{};
  EXPECT_EQ(GetSysDir(rig.c, bbs), "./") << "no BBS type: the current directory";
}

TEST_F(MultiNode, UnsetVariableSwitchesMultiNodeOffWithAWarningOnTheSysopsConsoleOnly) {
  struct Case {
    const char* name;
    ExitInfoForm form;
    bool multiNode;
    const char* warned;  // nullptr: no warning
  };
  const Case cases[] = {
      {"RemoteAccess with /N", ExitInfoForm::kRa110, true, "RA "},
      {"QuickBBS with /N", ExitInfoForm::kQbbs276, true, "QUICK "},
      {"RemoteAccess without /N", ExitInfoForm::kRa200, false, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    door = DoorInfoRecord{};
    // GetSysDir leaves the type unknown when the variable is unset, as checked below, so the form
    // must be set anew for the next case.
    bbs.form = k.form;
    door.MultiNode = k.multiNode;
    door.GraphicsMode = Graphics::kColour;  // as the drop file has set it by then
    Console& c = rig.c;
    // Removes the warning of the case before; the last case expects row 1 to be blank.
    plat::GridClear(c.screen.grid, 0x07);
    EXPECT_EQ(GetSysDir(rig.c, bbs), "./");
    EXPECT_FALSE(door.MultiNode);
    EXPECT_FALSE(BbsTypeKnown(bbs));
    std::string row1, row2;
    for (int col = 1; col <= 80; ++col) {
      row1 += static_cast<char>(c.screen.grid.At(1, col).ch);
      row2 += static_cast<char>(c.screen.grid.At(2, col).ch);
    }
    if (k.warned != nullptr) {
      // The fixed text takes 44 characters. "RA " brings it to 47 and leaves 3 blanks to check,
      // while "QUICK " fills the 50 exactly.
      EXPECT_EQ(row1.substr(0, 50), "\xFE WARNING!  Environment Variable " + std::string(k.warned) +
                                        "is not set." +
                                        std::string(50 - 44 - std::string(k.warned).size(), ' '));
      EXPECT_EQ(row2.substr(0, 42), "\xFE Multi-Node FUNCTIONs have been disabled!");
      EXPECT_EQ(c.screen.grid.At(2, 3).attr, 0x8D) << "bright magenta, blinking";
    } else {
      EXPECT_EQ(row1, std::string(80, ' '));
    }
  }
}

TEST_F(MultiNode, DebugLinesAreThoseOfARecordByRecordLookUp) {
  bbs.form = ExitInfoForm::kRa200;
  door.DebugLog = true;
  setenv("RA", dir.c_str(), 1);
  // Attribute 4 in both records is what makes their debug lines end in "NetMgr : True".
  WriteUseron(kForms[0], {"Sam Sysop", "Jane Doe"}, 4);
  ASSERT_EQ(FindNode(rig.c, bbs), 2);
  const std::string d = dir.string() + "/";
  const std::vector<std::string> sysDir = {"Function : GetSysDir", d};
  std::vector<std::string> want;
  // Reading a record looks up the system directory first, which writes two lines. The node line
  // follows only if the record exists.
  auto read = [&](int node, bool ok) {
    want.insert(want.end(), sysDir.begin(), sysDir.end());
    if (ok) want.push_back("Node : " + std::to_string(node) + " NetMgr : True");
  };
  // Counting reads on until a record fails, so two records cost three reads.
  auto count = [&] {
    read(1, true);
    read(2, true);
    read(3, false);
  };
  // The search counts the nodes again before it reads the next record. With the caller at node 2
  // that makes 8 reads: 16 directory lines and 6 node lines, 22 in all.
  count();
  read(1, true);
  count();
  read(2, true);
  EXPECT_EQ(DebugTexts(), want);
}

}  // namespace
}  // namespace lotrin
