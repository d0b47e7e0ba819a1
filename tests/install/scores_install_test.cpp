// The scoreboard as installed: the wrapper's -S turns it on and shows it,
// and the installed lotrin-scores, started from the PATH's directory
// without a door directory, finds the board where the installed door keeps
// it and prints it in each form, the JSON as the installed schema says.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "installed.h"

namespace lotrin::install {
namespace {

using namespace lotrin::e2e;

// Gives the whole st_mode, file type bits included, so callers mask it with 07777: 0100755 becomes
// 0755. A path that can't be read gives 0, which matches none of the expected modes.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

class ScoresInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The node comes first because the install prefix lies under its root.
    node = MakeNode();
    in = Install(node.root + "/prefix");
  }
  void TearDown() override {
    CloseDoor(door);
    RemoveNode(node);
  }
  NodeDir node;
  Installed in;
  Door* door = nullptr;
};

TEST_F(ScoresInstallTest, WrapperKeepsItAndLotrinScoresPrintsIt) {
  const std::string scores = in.bin + "/lotrin-scores";
  const std::string schema = in.prefix + "/share/lotrin/lotrin-scores.schema.json";
  EXPECT_EQ(ModeOf(scores) & 07777, 0755u);
  EXPECT_EQ(ModeOf(schema) & 07777, 0644u);
  EXPECT_EQ(ModeOf(in.man + "/man6/lotrin-scores.6") & 07777, 0644u);

  Dorinfo d;
  d.port = "COM1";
  WriteFile(node.nodeDir + "DORINFO1.DEF", DorinfoText(d));
  door = StartDoor(node, {"-S", node.nodeDir, "1", "--", "2", "60", "20"}, {}, {}, in.wrapper);
  ASSERT_NE(door, nullptr);
  ASSERT_TRUE(WaitText(door, "Lotrin Scoreboard")) << Dump(door);
  EXPECT_TRUE(WaitText(door, "Last bank broken: none yet")) << Dump(door);
  // The scoreboard holds the screen here until a key is sent, so the menu can't be awaited before
  // the space.
  ASSERT_TRUE(WaitText(door, "---- Paused----")) << Dump(door);
  ASSERT_TRUE(Send(door, " "));
  ASSERT_TRUE(AtMenu(door)) << Dump(door);
  // The checks below need this turn to win: 5 coins at 2 minutes each make the 10 minutes, in 1
  // turn, that the board must show.
  ASSERT_TRUE(Turn(door, "5", 'u')) << Dump(door);
  EXPECT_EQ(Quit(door), 0) << Dump(door);
  const std::string board = ReadFile(in.doorDir + "/Lotrin.SCO");
  EXPECT_NE(board.find("\r\nwin today 10 1 2026-12-20 10:17 01 Jane Doe\r\n"), std::string::npos)
      << board;

  Result r = RunProgram({scores}, BaseEnv(node.root), node.root);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.substr(0, 81), ReadFile(in.doorDir + "/LTSCORES.ASC").substr(0, 81))
      << "the title line of the same board";
  EXPECT_NE(r.output.find(" 1. Jane Doe                    +10 min"), std::string::npos)
      << r.output;
  r = RunProgram({scores, "--json"}, BaseEnv(node.root), node.root);
  ASSERT_EQ(r.status, 0) << r.output;
  // The same win as in the board file, with its date and time joined by a T.
  EXPECT_NE(r.output.find("{\"name\": \"Jane Doe\", \"minutes\": 10, \"turns\": 1, "
                          "\"when\": \"2026-12-20T10:17\", \"node\": \"01\"}"),
            std::string::npos)
      << r.output;
  // The exit status tells the failures apart: 2 for an unknown option, 1 for a directory that
  // doesn't exist.
  r = RunProgram({scores, "--bogus"}, BaseEnv(node.root), node.root);
  EXPECT_EQ(r.status, 2) << r.output;
  r = RunProgram({scores, node.root + "/nowhere"}, BaseEnv(node.root), node.root);
  EXPECT_EQ(r.status, 1) << r.output;

  // The skip ends the test, so it stands after the checks that need no Python. A failure already
  // recorded above still counts.
  if (access("/usr/bin/python3", X_OK) != 0 ||
      RunProgram({"/usr/bin/python3", "-c", "import jsonschema"}, BaseEnv(node.root), node.root)
              .status != 0) {
    GTEST_SKIP() << "python3-jsonschema is not installed";
  }
  // With -c, sys.argv[0] is "-c" itself, so the schema is argv[1] and the board argv[2], while
  // validate takes the board first. A mismatch raises an exception and the exit status is
  // non-zero.
  r = RunProgram({"/usr/bin/python3", "-c",
                  "import json, sys, jsonschema\n"
                  "jsonschema.validate(json.load(open(sys.argv[2])), json.load(open(sys.argv[1])),"
                  " cls=jsonschema.Draft202012Validator)\n",
                  schema, in.doorDir + "/LTSCORES.JSON"},
                 BaseEnv(node.root), node.root);
  EXPECT_EQ(r.status, 0) << r.output;
}

}  // namespace
}  // namespace lotrin::install
