// Callers on today's terminals: one that leaves the cursor where it was on
// a clear (xterm, tmux, PuTTY), and function and cursor keys that must not
// act as game keys.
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

}  // namespace
}  // namespace lotrin::e2e
