// The sysop's hot keys act on the console whose keyboard they came from and
// on that console's record, inside the key wait the game is in.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console_rig.h"
#include "door/doorinfo.h"
#include "game/game.h"

namespace lotrin {
namespace {

using testing::ConsoleRig;

TEST(HotKeys, ActOnTheConsoleTheyCameFromAndItsRecord) {
  struct Case {
    const char* name;
    const char* keys;  // as the sysop's terminal sends them
    std::int16_t timeLeft;
    const char* row1;  // the start of the sysop's first row
  };
  const Case cases[] = {
      {"cursor down: two minutes off", "\x1b[B", 58, ""},
      {"Alt-H: hang up", "\x1bh", 60, " Hanging Up on User!! "},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ConsoleRig r;
    r.OpenLine();
    InstallHotKeys(r.c);
    EXPECT_TRUE(r.door.SysopKeys);
    r.Sysop(100, k.keys);
    r.Caller(5000, "x");
    EXPECT_EQ(GetKey(r.c), 'x') << "the wait goes on after the hot key";
    EXPECT_EQ(r.door.TimeLeft, k.timeLeft);
    EXPECT_EQ(r.Row(1).substr(0, std::string(k.row1).size()), k.row1);
  }
}

}  // namespace
}  // namespace lotrin
