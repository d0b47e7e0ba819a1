// The game's rules that must hold to the bit: the generator, the dice, the
// day number and its 48-bit real, and the texts of the exit path.
#include "game/rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/cp437.h"
#include "console/console.h"
#include "console/output.h"
#include "console/video.h"
#include "console_rig.h"
#include "door/doorinfo.h"
#include "game/game.h"
#include "game/gamestate.h"

namespace lotrin {
namespace {

// Expected values from an independent implementation of the generator:
// seed = seed * 134775813 + 1 (mod 2^32), result = (seed * n) >> 32.
TEST(Generator, RandomSequenceForAFixedSeed) {
  std::uint32_t seed = 0x12345678u;
  std::vector<int> got;
  // Random moves the seed on through its reference, so the five results are successive draws.
  for (int i = 0; i < 5; ++i) got.push_back(Random(seed, 100));
  EXPECT_EQ(got, (std::vector<int>{79, 47, 85, 94, 89}));
  // The last result follows from this seed: it is about 0.8986 of 2^32, which times 100 and cut to
  // a whole number gives 89.
  EXPECT_EQ(seed, 0xE60911E5u);
}

TEST(Generator, RollDieRestartsAt201ForEachDie) {
  std::uint32_t seed = 0x12345678u;
  std::vector<int> got;
  for (int i = 0; i < 12; ++i) got.push_back(RollDie(seed));
  EXPECT_EQ(got, (std::vector<int>{3, 6, 3, 3, 2, 4, 4, 3, 6, 4, 3, 6}));
  // The final seed also pins how many draws the twelve rolls use; faces alone could agree by
  // chance.
  EXPECT_EQ(seed, 0x05B9DBB3u);
}

TEST(Generator, RandomStaysBelowN) {
  std::uint32_t seed = 0xFFFFFFFFu;
  for (int i = 0; i < 10000; ++i) {
    // The limit runs from 1 to 300 and starts over, so it is never 0. With a limit of 1 the one
    // valid result is 0.
    std::uint16_t n = static_cast<std::uint16_t>(1 + i % 300);
    EXPECT_LT(Random(seed, n), n);
  }
}

TEST(Generator, FacesAreEquallyLikely) {
  std::uint32_t seed = 7;
  // Seven slots let a face from 1 to 6 serve as the index; slot 0 is not used.
  int count[7] = {};
  for (int i = 0; i < 60000; ++i) ++count[RollDie(seed)];
  // 60000 rolls give 10000 expected per face with a standard deviation of about 91, so 400 allows
  // more than four of them. The fixed seed makes the counts the same on every run.
  for (int f = 1; f <= 6; ++f) EXPECT_NEAR(count[f], 10000, 400) << "face " << f;
}

TEST(Payout, EachBetOnEachSideOfSeven) {
  // A won under or over bet returns twice the wager and a won seven four times: 3+3 is 6, so under
  // with 1 coin gives 2. A total of 7 loses both under and over, and kNone returns 0 whatever the
  // dice show.
  const struct {
    Bet bet;
    int left, right, wager;
    std::int32_t coins;
  } cases[] = {
      {Bet::kUnder, 1, 1, 5, 10},  {Bet::kUnder, 3, 3, 1, 2}, {Bet::kUnder, 3, 4, 5, 0},
      {Bet::kUnder, 6, 6, 5, 0},   {Bet::kOver, 4, 4, 3, 6},  {Bet::kOver, 6, 6, 10, 20},
      {Bet::kOver, 4, 3, 5, 0},    {Bet::kOver, 2, 1, 5, 0},  {Bet::kSeven, 3, 4, 5, 20},
      {Bet::kSeven, 6, 1, 10, 40}, {Bet::kSeven, 3, 3, 5, 0}, {Bet::kSeven, 4, 4, 5, 0},
      {Bet::kNone, 1, 2, 5, 0},    {Bet::kNone, 3, 4, 5, 0},  {Bet::kNone, 5, 6, 5, 0},
  };
  for (const auto& t : cases) {
    EXPECT_EQ(PayoutCoins(t.bet, t.left, t.right, t.wager), t.coins)
        << static_cast<int>(t.bet) << " " << t.left << "+" << t.right << " wager " << t.wager;
  }
}

TEST(CoinValue, MinutesAndCoinsBothWays) {
  // 100000 x 2 = 200000 does not fit in 16 bits, so the product must be formed in a wider type. A
  // negative number of coins keeps its sign.
  const struct {
    std::int32_t coins, coinMinutes, minutes;
  } worth[] = {{0, 2, 0}, {15, 2, 30}, {-7, 3, -21}, {16383, 4, 65532}, {100000, 2, 200000}};
  for (const auto& t : worth) {
    EXPECT_EQ(CoinsToMinutes(t.coins, t.coinMinutes), t.minutes)
        << t.coins << " x " << t.coinMinutes;
  }
  // Rounded to the nearest coin, halves away from zero.
  const struct {
    // 29 / 2 = 14.5 must become 15, which rounding halves to even would make 14. Below zero, -3 /
    // 2 = -1.5 becomes -2, while -4 / 3 is nearer to -1.
    std::int32_t minutes, coinMinutes, coins;
  } bought[] = {{0, 2, 0},   {30, 2, 15}, {31, 2, 16}, {29, 2, 15}, {4, 3, 1},         {5, 3, 2},
                {-1, 2, -1}, {-3, 2, -2}, {-4, 3, -1}, {-5, 3, -2}, {32767, 1, 32767}, {1, 5, 0}};
  for (const auto& t : bought) {
    EXPECT_EQ(MinutesToCoins(t.minutes, t.coinMinutes), t.coins)
        << t.minutes << " / " << t.coinMinutes;
  }
}

TEST(DayNumberTest, KnownDays) {
  // This is the Julian day number of 1 January 2000, a fixed point to check the calendar
  // arithmetic against.
  EXPECT_EQ(DayNumber(2000, 1, 1), 2451545);
  EXPECT_EQ(DayNumber(1993, 5, 7), 2449115);
  EXPECT_EQ(DayNumber(93, 5, 7), 2449115);  // two-digit years are 19xx
  EXPECT_EQ(DayNumber(2026, 12, 20), 2461395);
  // Day 0 and month 0 are refused with -1 rather than counted back into the month or year before.
  EXPECT_EQ(DayNumber(2026, 12, 0), -1);
  EXPECT_EQ(DayNumber(2026, 0, 5), -1);
}

TEST(Real48, DayOfFirstJanuary2000) {
  std::uint8_t b[6];
  RealToBytes(2451545, b);
  // The first byte is the exponent plus 129: 0x96 is 150, so 2^21. The other five hold the
  // fraction, lowest byte first, without its leading 1. 2451545 is 0x256859; less 2^21 that leaves
  // 0x56859, and shifted up 18 places to fill 39 bits it is 0x15A1640000.
  const std::uint8_t want[6] = {0x96, 0x00, 0x00, 0x64, 0xA1, 0x15};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(b[i], want[i]) << i;
  EXPECT_EQ(BytesToReal(want), 2451545.0);
}

TEST(Real48, RoundTripsAndZero) {
  // These values fit the 39-bit fraction exactly, which is why the doubles can be compared for
  // equality. A value such as 0.1 would come back changed.
  for (double v : {1.0, -1.0, 0.5, 2461395.0, 12345.25, -7.0}) {
    std::uint8_t b[6];
    RealToBytes(v, b);
    EXPECT_EQ(BytesToReal(b), v);
  }
  // The fraction is rounded to 39 bits, halves up, carrying into the exponent.
  const struct {
    // The last fraction bit is worth 2^-39 at exponent 0x81, so 1 + 2^-40 is a half and goes up to
    // 0x01. 2 - 2^-45 rounds up past the whole fraction, leaving it zero and the exponent one
    // higher. The negative value fits exactly and differs in the top bit of the last byte, the
    // sign.
    double v;
    std::uint8_t want[6];
  } rounded[] = {
      {1.0 + 1.0 / 1099511627776.0, {0x81, 0x01, 0, 0, 0, 0}},       // 1 + 2^-40
      {2.0 - 1.0 / 35184372088832.0, {0x82, 0, 0, 0, 0, 0}},         // 2 - 2^-45
      {-(1.0 + 1.0 / 549755813888.0), {0x81, 0x01, 0, 0, 0, 0x80}},  // -(1 + 2^-39)
  };
  for (const auto& r : rounded) {
    std::uint8_t b[6];
    RealToBytes(r.v, b);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(b[i], r.want[i]) << r.v << " byte " << i;
  }
  std::uint8_t z[6];
  RealToBytes(0, z);
  for (auto c : z) EXPECT_EQ(c, 0);
  // An exponent byte of 0 means zero, whatever the fraction bytes hold.
  const std::uint8_t zeroExp[6] = {0, 0x12, 0x34, 0, 0, 0};
  EXPECT_EQ(BytesToReal(zeroExp), 0.0);
}

TEST(ExitTexts, ReasonsAndErrorCodes) {
  EXPECT_EQ(ExitReasonText(1), "Carrier Lost");
  EXPECT_EQ(ExitReasonText(5), "Cannot Find ExitInfo.Bbs");
  // A reason without a text of its own is shown as its bare number, as 42 is below.
  EXPECT_EQ(ExitReasonText(11), "11");
  EXPECT_EQ(ExitReasonText(255), "Sysop Hit Ctrl-Break!");
  EXPECT_EQ(ExitReasonText(42), "42");
  EXPECT_EQ(ErrorCodeText(2), "DOS ERROR : File not found");
  EXPECT_EQ(ErrorCodeText(100), "I/O ERROR : Disk read error, read past eof on Typed File");
  // A code without its own text can still keep the heading of its group, here I/O. Codes outside
  // the groups, such as 0, -3 and 250, get the unknown heading with the number.
  EXPECT_EQ(ErrorCodeText(120), "I/O ERROR : 120");
  EXPECT_EQ(ErrorCodeText(152), "CRITICAL ERROR : Drive not ready");
  EXPECT_EQ(ErrorCodeText(203), "FATAL ERROR : Heap overflow (Not enough memory to run)");
  EXPECT_EQ(ErrorCodeText(0), "UNKNOWN ERROR : 0");
  EXPECT_EQ(ErrorCodeText(-3), "UNKNOWN ERROR : -3");
  EXPECT_EQ(ErrorCodeText(250), "UNKNOWN ERROR : 250");
  EXPECT_EQ(HexWord(10), "000A");
  EXPECT_EQ(HexWord(65535), "FFFF");
}

TEST(DoorRecord, FlagText) {
  EXPECT_EQ(FlagText(0), "--------");
  EXPECT_EQ(FlagText(255), "XXXXXXXX");
  // The lowest bit is the leftmost character, the reverse of how a binary number is written.
  EXPECT_EQ(FlagText(1), "X-------");
  EXPECT_EQ(FlagText(128), "-------X");
}

TEST(ColourSequenceTest, AnsiForms) {
  // Without blink the sequence starts with 0, which clears earlier attributes, then has 1 for a
  // bright foreground or a second 0. With blink it starts with 1;5 for yellow. White is light grey
  // made bright, so both use 37.
  EXPECT_EQ(ColourSequence({pc::kWhite, pc::kBlack, false}), "\x1b[0;1;37;40m");
  EXPECT_EQ(ColourSequence({pc::kYellow, pc::kBlue, true}), "\x1b[1;5;33;44m");
  EXPECT_EQ(ColourSequence({pc::kBlue, pc::kLightGrey, false}), "\x1b[0;0;34;47m");
  EXPECT_EQ(ColourSequence({pc::kLightGrey, pc::kBlack, false}), "\x1b[0;0;37;40m");
}

// The banner and the die faces as drawn on the local screen, compared with
// the picture written out here in Unicode.
class LocalScreenTest : public ::testing::Test {
 protected:
  // The door's record the game's screen code reads, through the rig's
  // console made on it.
  DoorInfoRecord door;
  testing::ConsoleRig rig{door};

  void SetUp() override {
    door.LocalMode = true;
    door.TimeLeft = 1000;
    door.StatusBar = false;
    rig.c.screen.attached = false;
    rig.c.screen.stderrForSysop = false;
  }
  // Each cell becomes one code point, so a position in the string matches a screen column: index i
  // is column col + i.
  std::u32string Row(int row, int col, int n) {
    std::u32string s;
    for (int c = col; c < col + n; ++c) s += Cp437ToUnicode(rig.c.screen.grid.At(row, c).ch);
    return s;
  }
};

TEST_F(LocalScreenTest, BannerArt) {
  // The strings must stay 39 characters long, the width read back by Row. The art covers screen
  // rows 5 to 16 and columns 16 to 54.
  const char32_t* want[12] = {
      U" ╥  ╥╓╖ ╥╥──╖╓──╖╓─╖  ║   ╔╦══════╦╗   ", U" ║  ║║╙╖║║  ║╟─  ╟─╨╖ ║   ║║      ║║   ",
      U" ╙──╜╨ ╙╜╨──╜╙──╜╨  ╨ ║   ╚╝      ║║   ", U"        ╓────╖        ║           ║║   ",
      U"             ║        ║           ║║   ", U"             ║        ║           ║║   ",
      U"             ║        ║           ║║   ", U"             ╨        ║           ║║   ",
      U"                      ║           ╚╝   ", U" ╓──╖ ╥  ╥ ╓──╖ ╓╖ ╥  ║   ╕        ╕   ",
      U" ╟─   ╙╖╓╜ ╟─   ║╙╖║  ║   ╘╡  FOR  │   ", U" ╙──╜  ╙╜  ╙──╜ ╨ ╙╜  ║    ╧       ╧   ",
  };
  for (Graphics mode : {Graphics::kColour, Graphics::kMono}) {
    door.GraphicsMode = mode;
    DrawBanner(rig.c);
    for (int r = 0; r < 12; ++r)
      EXPECT_EQ(Row(5 + r, 16, 39), want[r])
          << "mode " << static_cast<int>(mode) << " row " << 5 + r;
  }
  // Colour mode: row 5 column 2 of the art is yellow on green, column 3 white.
  door.GraphicsMode = Graphics::kColour;
  // The loop ended in mono, so the banner has to be drawn again before its colours are checked.
  DrawBanner(rig.c);
  EXPECT_EQ(rig.c.screen.grid.At(5, 17).attr, 0x2E);  // bright yellow on green
  EXPECT_EQ(rig.c.screen.grid.At(5, 18).attr, 0x2F);  // bright white on green
}

TEST_F(LocalScreenTest, DieFaces) {
  door.GraphicsMode = Graphics::kColour;
  // The empty entry 0 lets the face value index the table directly.
  const char32_t* want[7][3] = {
      {},
      {U"       ", U"   ■   ", U"       "},
      {U"       ", U" ■   ■ ", U"       "},
      {U"     ■ ", U"   ■   ", U" ■     "},
      {U" ■   ■ ", U"       ", U" ■   ■ "},
      {U" ■   ■ ", U"   ■   ", U" ■   ■ "},
      {U" ■   ■ ", U" ■   ■ ", U" ■   ■ "},
  };
  for (int face = 1; face <= 6; ++face) {
    // The faces are drawn over one another at the same place, so pips of the last face must be
    // cleared: going from 3 to 4 the centre has to become blank again.
    DrawDie(rig.c, 22, face);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(Row(19 + r, 22, 7), want[face][r]) << face;
    EXPECT_EQ(rig.c.screen.grid.At(19, 22).attr, 0x71);  // blue on light grey
  }
}

}  // namespace
}  // namespace lotrin
