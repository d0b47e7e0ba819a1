// The minutes to the BBS's next event, from the event time EXITINFO.BBS
// holds: whatever the BBS wrote there, the answer is a count of minutes
// within a day, at any time of day. The time limit a write-back leaves.
#include "bbslink/timebank.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "console_rig.h"
#include "door/doorinfo.h"
#include "exitinfo/ra200.h"
#include "platform/files.h"
#include "scratch_dir.h"

namespace lotrin {
namespace {

TEST(MinutesToEvent, StayWithinADay) {
  const fixtures::ScratchDir scratch("lotrin-event-");
  ASSERT_TRUE(scratch.Made());
  const std::string dir = scratch.Path() + "/";
  DoorInfoRecord door;
  testing::ConsoleRig r{door};
  door.ExitPath = dir;
  const char* const times[] = {"23:50", "00:00", "46:50", "-9:-9", "12:99", "99:99", "ab:cd", ""};
  for (const char* t : times) {
    SCOPED_TRACE(t);
    ExitInfoRa200 rec;
    rec.SetU8(ra200::kEventStatus, 1);
    rec.SetU8(ra200::kEventForced, 1);
    const std::string text(t);
    rec.SetU8(ra200::kEventTime, static_cast<std::uint8_t>(text.size()));
    for (std::size_t i = 0; i < text.size(); ++i) {
      rec.SetU8(ra200::kEventTime + 1 + i, static_cast<std::uint8_t>(text[i]));
    }
    ASSERT_EQ(
        plat::FileReplace(dir + "EXITINFO.BBS", std::string(rec.bytes.begin(), rec.bytes.end())),
        plat::kDosOk);
    const int minutes = MinutesToEvent(r.c);
    EXPECT_GE(minutes, 1);
    EXPECT_LE(minutes, 1440);
  }
}

// The write-back tells how far it moved the caller's time left: the minutes
// asked for, less where the 16-bit count stops.
TEST(TimeWriteBack, TellsHowFarTheTimeLeftMoved) {
  struct Case {
    std::int16_t timeLeft;
    bool add;
    std::int16_t minutes;
    long moved;
    std::int16_t after;
  } cases[] = {
      {60, true, 5, 5, 65},
      {60, false, 5, -5, 55},
      {60, false, 0, 0, 60},
      {32760, true, 20, 7, 32767},
      {-32760, false, 20, -8, -32768},
      {-32768, true, 32767, 32767, -1},
  };
  const fixtures::ScratchDir scratch("lotrin-moved-");
  ASSERT_TRUE(scratch.Made());
  const std::string dir = scratch.Path() + "/";
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.timeLeft << (k.add ? " + " : " - ") << k.minutes);
    DoorInfoRecord door;
    testing::ConsoleRig r{door};
    door.ExitPath = dir;
    door.TimeLeft = k.timeLeft;
    ExitInfoRa200 rec;
    rec.SetI16(ra200::kTmLimit, 60);
    ASSERT_EQ(
        plat::FileReplace(dir + "EXITINFO.BBS", std::string(rec.bytes.begin(), rec.bytes.end())),
        plat::kDosOk);
    ASSERT_EQ(plat::FileReplace(dir + "DORINFO1.DEF",
                                "BBS\r\nSAM\r\nSYSOP\r\nCOM0\r\n38400\r\n 0\r\nJANE\r\nDOE\r\n"
                                "Town\r\n1\r\n100\r\n60\r\n"),
              plat::kDosOk);
    const long moved = k.add ? AddTime(r.c, k.minutes) : SubtractTime(r.c, k.minutes);
    EXPECT_EQ(moved, k.moved);
    EXPECT_EQ(door.TimeLeft, k.after);
  }
}

// The time limit a write-back leaves in EXITINFO.BBS (and so on line 12 of
// DORINFO1.DEF): the word read as the BBS's signed minutes, a limit below
// zero counting as none left, the result never past 32767 and never below 0.
TEST(TimeLimitAfter, StaysWithinWhatTheBbsReads) {
  struct Case {
    std::int16_t word;
    long minutes;
    std::int16_t limit;
  } cases[] = {
      {60, 5, 65},       {60, -5, 55},           {60, 0, 60},
      {60, -60, 0},      {60, -61, 0},           {0, -1, 0},
      {32760, 5, 32765}, {32760, 7, 32767},      {32760, 8, 32767},
      {32767, 2, 32767}, {32767, -2, 32765},     {32767, 32767, 32767},
      {-16, 2, 2},       {-16, -5, 0},           {-1, 2, 2},
      {-25536, 10, 10},  {-32768, 32767, 32767}, {0, 32767, 32767},
      {0, 40000, 32767}, {10, -40000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.word << " " << c.minutes);
    EXPECT_EQ(TimeLimitAfter(c.word, c.minutes), c.limit);
  }
}

}  // namespace
}  // namespace lotrin
