// Callers on today's terminals: one that leaves the cursor where it was on
// a clear (xterm, tmux, PuTTY), and function and cursor keys that must not
// act as game keys.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "door_fixture.h"

namespace lotrin::e2e {
namespace {

TEST_F(RemoteDoorTest, BoardLinesUpOnATerminalThatDoesNotHomeOnClear) {
  ASSERT_NE(StartLine(RemoteOptions{}), nullptr);
  door->bbsTerminal = false;  // libvterm as it is: ESC [ 2 J leaves the cursor
  ASSERT_TRUE(AtMenu()) << Dump(door);
  EXPECT_EQ(Row(door, 1).find("╔══════════╗"), 0u) << Dump(door);
  EXPECT_NE(Row(door, 23).find("Player: Jane Doe"), std::string::npos) << Dump(door);
  ASSERT_TRUE(Send(door, "r"));  // the redraw clears again
  ASSERT_TRUE(AtMenu()) << Dump(door);
  EXPECT_EQ(Row(door, 1).find("╔══════════╗"), 0u) << Dump(door);
  EXPECT_EQ(Quit(), 0);
  EXPECT_NE(Screen(door).find("The House Says:"), std::string::npos);
  EXPECT_EQ(Row(door, 1).substr(0, 15), "The House Says:") << Dump(door);
}

// No path the door builds is cut to DOS's 79 characters: a door installed
// 200 characters deep finds its title screens and writes its logs there.
TEST_F(DoorTest, DoorInstalledInADeepDirectory) {
  std::string deep = node.root + "deep";
  ASSERT_EQ(mkdir(deep.c_str(), 0755), 0) << deep;
  while (deep.size() < 200) {
    deep += "/a-directory-with-a-long-name";
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0) << deep;
  }
  deep += "/";
  ASSERT_GE(deep.size(), 200u);
  for (const char* name : {"lotrin", "Lotrin.ANS", "Lotrin.ASC", "Lotrin.Hlp", "Lotrin.DTE"}) {
    WriteFile(deep + name, ReadFile(DoorFile(name)));
  }
  ASSERT_EQ(chmod((deep + "lotrin").c_str(), 0755), 0);
  door = StartDoor(node, {"2", "60", "20"}, clock, {}, deep + "lotrin");
  ASSERT_TRUE(AtMenu()) << Dump(door);
  ASSERT_TRUE(Turn("5", 'u'));
  EXPECT_EQ(Quit(), 0);
  EXPECT_NE(ReadFile(deep + "LT_01.LOG").find("Jane Doe:"), std::string::npos);
  EXPECT_EQ(ReadFile(deep + "Lotrin.TRN"), "Jane Doe:1\r\n");
}

// A BBS that gives an "unlimited" caller more minutes than 16 bits hold:
// the most there is, not none.
TEST_F(DoorTest, MinutesPastSixteenBitsAreTheMost) {
  for (const char* minutes : {"99999", "65535", "+40000"}) {
    SCOPED_TRACE(minutes);
    dorinfo.minutes = minutes;
    WriteDrop();
    Start();
    // More time than a day holds: the warning that the next day's event
    // would cut the winnings comes first.
    ASSERT_TRUE(WaitText(door, "You have been warned!")) << Dump(door);
    ASSERT_TRUE(Send(door, " "));
    ASSERT_TRUE(AtMenu()) << Dump(door);
    EXPECT_NE(Row(door, 7).find("32767"), std::string::npos) << Dump(door);
    EXPECT_EQ(Quit(), 0);
    CloseDoor(door);
    door = nullptr;
  }
}

TEST_F(RemoteDoorTest, MissingSemaphoreDirectoryIsToldWithoutAConsole) {
  RemoteOptions opt;
  opt.line = LineSetup::kSocketPair;  // standard error to a file of its own
  ASSERT_NE(StartLine(opt, {"2", "60", "20"}, {{"RASEM", node.root + "no-such-dir"}}), nullptr);
  EXPECT_EQ(WaitExit(door), 6);
  EXPECT_NE(ReadFile(remote.stderrFile)
                .find("A Directory Change error has occured trying to locate " + node.root +
                      "no-such-dir"),
            std::string::npos)
      << ReadFile(remote.stderrFile);
}

}  // namespace
}  // namespace lotrin::e2e
