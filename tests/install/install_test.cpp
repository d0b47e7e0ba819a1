// `cmake --install` into a scratch prefix: every file in its place, the
// installed wrapper finds the installed door wherever the tree is, and a
// turn is played with the installed door.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "installed.h"

namespace lotrin::install {
namespace {

using namespace lotrin::e2e;

using InstallTest = InstalledTest;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode;
}

TEST_F(InstallTest, PutsEveryFileInPlace) {
  struct Want {
    std::string path;
    mode_t mode;
  };
  const Want files[] = {
      {in.door, 0755},
      {in.doorDir + "/Lotrin.ANS", 0644},
      {in.doorDir + "/Lotrin.ASC", 0644},
      {in.doorDir + "/Lotrin.Hlp", 0644},
      {in.doorDir + "/Lotrin.DTE", 0644},
      {in.wrapper, 0755},
      {in.bin + "/lotrin-spy", 0755},
      {in.serial, 0755},
      {in.man + "/man6/lotrin.6", 0644},
      {in.man + "/man8/lotrin-door.8", 0644},
      {in.man + "/man1/lotrin-spy.1", 0644},
      {in.prefix + "/share/lotrin/install-xtrn.ini", 0644},
      {in.bin + "/lotrin-scores", 0755},
      {in.man + "/man6/lotrin-scores.6", 0644},
      {in.prefix + "/share/lotrin/lotrin-scores.schema.json", 0644},
  };
  for (const Want& f : files) {
    mode_t m = ModeOf(f.path);
    EXPECT_TRUE(S_ISREG(m)) << f.path << " is not installed";
    EXPECT_EQ(m & 07777, f.mode) << f.path;
  }
  std::string wrapper = ReadFile(in.wrapper);
  EXPECT_EQ(wrapper.find("@LOTRIN"), std::string::npos) << "the build fills in the door's place";
  EXPECT_EQ(wrapper.find(in.prefix), std::string::npos) << "no install path is built in";
}

// Synchronet's installer file names the wrapper where it will run from: the
// prefix installed to, without the staging directory of a package build.
TEST_F(InstallTest, SynchronetInstallerFileNamesTheInstalledWrapper) {
  std::string ini = ReadFile(in.prefix + "/share/lotrin/install-xtrn.ini");
  EXPECT_EQ(ini.find("@LOTRIN"), std::string::npos) << ini;
  EXPECT_NE(ini.find("\ncmd = " + in.wrapper + " %n %#\n"), std::string::npos) << ini;

  const std::string stage = node.root + "/stage";
  Result r = RunProgram({LOTRIN_CMAKE, "--install", LOTRIN_BUILD_DIR, "--prefix", "/opt/lotrin"},
                        BaseEnv("/", {{"DESTDIR", stage}}), "/", 60000);
  ASSERT_EQ(r.status, 0) << r.output;
  ini = ReadFile(stage + "/opt/lotrin/share/lotrin/install-xtrn.ini");
  EXPECT_NE(ini.find("\ncmd = /opt/lotrin/bin/lotrin-door %n %#\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("-auto /opt/lotrin/share/lotrin\n"), std::string::npos) << ini;
}

// The sample node of the README's play command, through the installed
// wrapper: local mode, one turn, and the minutes won or lost written back.
TEST_F(InstallTest, InstalledDoorPlaysATurn) {
  for (const char* f : {"DORINFO1.DEF", "EXITINFO.BBS"}) {
    WriteFile(node.nodeDir + f, Sample(std::string("node/") + f));
  }
  std::string exitinfoBefore = ReadFile(node.nodeDir + "EXITINFO.BBS");
  door = StartDoor(node, {node.nodeDir, "1"}, {}, {}, in.wrapper);
  ASSERT_NE(door, nullptr);
  ASSERT_TRUE(PlayAndQuit(door, InstalledPlay())) << Dump(door);
  EXPECT_EQ(WaitExit(door), 0) << Dump(door);

  std::string minutes = LineOf(ReadFile(node.nodeDir + "DORINFO1.DEF"), 12);
  EXPECT_TRUE(minutes == "50" || minutes == "70")
      << "60 minutes, 5 coins of 2 minutes: " << minutes;
  std::string rec = ReadFile(node.nodeDir + "EXITINFO.BBS");
  ASSERT_EQ(rec.size(), kExitInfoSize);
  EXPECT_EQ(std::to_string(ExitTmLimit(rec)), minutes);
  std::string expect = exitinfoBefore;
  expect.replace(kExitElapsedAt, 2, rec.substr(kExitElapsedAt, 2));
  expect.replace(kExitTmLimitAt, 2, rec.substr(kExitTmLimitAt, 2));
  EXPECT_EQ(rec, expect) << "a RemoteAccess 2.00 record the BBS wrote is the door's own: it is "
                            "kept, and only the two time words change";
  EXPECT_TRUE(Exists(in.doorDir + "/LT_01.LOG")) << "the door logs beside itself";
}

// Every EXITINFO.BBS form a BBS writes, through the installed wrapper as a
// BBS starts it: a won or lost turn, and the record afterwards is the BBS's
// own, byte for byte, but for its two time words (minutes used and the time
// limit, at offsets 387 and 435 of the older forms, 721 and 1293 of 2.00).
TEST_F(InstallTest, EveryFormGoesBackAsTheBbsWroteIt) {
  struct Form {
    const char* sample;
    std::size_t size, elapsedAt, limitAt;
  };
  const Form forms[] = {
      {"node", 2363, 721, 1293},
      {"ra110", 1493, 387, 435},
      {"qbbs275", 644, 387, 435},
      {"qbbs276", 702, 387, 435},
  };
  for (const Form& f : forms) {
    SCOPED_TRACE(f.sample);
    for (const char* name : {"DORINFO1.DEF", "EXITINFO.BBS"}) {
      WriteFile(node.nodeDir + name, Sample(std::string(f.sample) + "/" + name));
    }
    const std::string before = ReadFile(node.nodeDir + "EXITINFO.BBS");
    ASSERT_EQ(before.size(), f.size);
    door = StartDoor(node, {node.nodeDir, "1"}, {}, {}, in.wrapper);
    ASSERT_NE(door, nullptr);
    ASSERT_TRUE(PlayAndQuit(door, InstalledPlay())) << Dump(door);
    EXPECT_EQ(WaitExit(door), 0) << Dump(door);
    CloseDoor(door);
    door = nullptr;
    const std::string after = ReadFile(node.nodeDir + "EXITINFO.BBS");
    ASSERT_EQ(after.size(), f.size) << "back in the BBS's form";
    std::string expect = before;
    expect.replace(f.elapsedAt, 2, after.substr(f.elapsedAt, 2));
    expect.replace(f.limitAt, 2, after.substr(f.limitAt, 2));
    EXPECT_EQ(after, expect) << "only the two time words differ";
    const int limit = static_cast<unsigned char>(after[f.limitAt]) |
                      (static_cast<unsigned char>(after[f.limitAt + 1]) << 8);
    EXPECT_EQ(std::to_string(limit), LineOf(ReadFile(node.nodeDir + "DORINFO1.DEF"), 12));
    for (const char* backup : {"EXITINFO.110", "EXITINFO.275", "EXITINFO.276"}) {
      EXPECT_FALSE(Exists(node.nodeDir + backup)) << backup;
    }
    std::remove((in.doorDir + "/Lotrin.TRN").c_str());
  }
}

// The wrapper finds the door beside itself (the build tree) or through the
// relative place the install gave it, from wherever the tree was moved to
// and through a link to the wrapper in another directory.
TEST_F(InstallTest, WrapperFindsTheDoorWhereverTheTreeIs) {
  WriteFile(node.nodeDir + "DORINFO1.DEF", DorinfoText({}));
  std::string moved = node.root + "/moved";
  ASSERT_EQ(std::rename(in.prefix.c_str(), moved.c_str()), 0);
  Installed there = Layout(moved);
  std::string linkDir = node.root + "/usr-local-bin";
  ASSERT_EQ(mkdir(linkDir.c_str(), 0755), 0);
  ASSERT_EQ(symlink(there.wrapper.c_str(), (linkDir + "/lotrin-door").c_str()), 0);

  struct Case {
    std::string wrapper, door;
  };
  const Case cases[] = {
      {there.wrapper, there.door},
      {linkDir + "/lotrin-door", there.door},
      {std::string(LOTRIN_BUILD_DIR) + "/lotrin-door", LOTRIN_BINARY},
  };
  for (const Case& c : cases) {
    Result r = RunProgram({c.wrapper, "-n", node.nodeDir, "1"}, BaseEnv(node.root), node.root);
    EXPECT_EQ(r.status, 0) << c.wrapper << ":\n" << r.output;
    char real[PATH_MAX];
    ASSERT_NE(realpath(c.door.c_str(), real), nullptr) << c.door;
    EXPECT_NE(r.output.find("door: " + std::string(real) + "\n"), std::string::npos) << r.output;
  }

  // Alone, with no door beside it or at its install place.
  std::string alone = node.root + "/alone";
  ASSERT_EQ(mkdir(alone.c_str(), 0755), 0);
  WriteFile(alone + "/lotrin-door", ReadFile(there.wrapper));
  ASSERT_EQ(chmod((alone + "/lotrin-door").c_str(), 0755), 0);
  Result r =
      RunProgram({alone + "/lotrin-door", "-n", node.nodeDir, "1"}, BaseEnv(node.root), node.root);
  EXPECT_EQ(r.status, 127) << r.output;
  EXPECT_NE(r.output.find("cannot find the door"), std::string::npos) << r.output;
}

// The scoreboard as installed: the wrapper's -S turns it on and shows it,
// and the installed lotrin-scores, started without a door directory, finds
// the board where the installed door keeps it and prints it in each form,
// the JSON as the installed schema says.
TEST_F(InstallTest, WrapperKeepsTheScoreboardAndLotrinScoresPrintsIt) {
  const std::string scores = in.bin + "/lotrin-scores";
  const std::string schema = in.prefix + "/share/lotrin/lotrin-scores.schema.json";
  Dorinfo d;
  d.port = "COM1";
  WriteFile(node.nodeDir + "DORINFO1.DEF", DorinfoText(d));
  door = StartDoor(node, {"-S", node.nodeDir, "1", "--", "2", "60", "20"}, {}, {}, in.wrapper);
  ASSERT_NE(door, nullptr);
  ASSERT_TRUE(WaitText(door, "Lotrin Scoreboard")) << Dump(door);
  EXPECT_TRUE(WaitText(door, "Last bank broken: none yet")) << Dump(door);
  ASSERT_TRUE(WaitText(door, "---- Paused----")) << Dump(door);
  ASSERT_TRUE(Send(door, " "));
  ASSERT_TRUE(PlayAndQuit(door, InstalledPlay())) << Dump(door);
  EXPECT_EQ(WaitExit(door), 0) << Dump(door);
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
  EXPECT_NE(r.output.find("{\"name\": \"Jane Doe\", \"minutes\": 10, \"turns\": 1, "
                          "\"when\": \"2026-12-20T10:17\", \"node\": \"01\"}"),
            std::string::npos)
      << r.output;
  r = RunProgram({scores, "--bogus"}, BaseEnv(node.root), node.root);
  EXPECT_EQ(r.status, 2) << r.output;
  r = RunProgram({scores, node.root + "/nowhere"}, BaseEnv(node.root), node.root);
  EXPECT_EQ(r.status, 1) << r.output;

  if (access("/usr/bin/python3", X_OK) != 0 ||
      RunProgram({"/usr/bin/python3", "-c", "import jsonschema"}, BaseEnv(node.root), node.root)
              .status != 0) {
    GTEST_SKIP() << "python3-jsonschema is not installed";
  }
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
