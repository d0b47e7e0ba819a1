// The exact bytes a remote caller receives. The door runs on a socket pair
// (no terminal translation on the way), and what arrives is compared with
// byte streams written out below from the screen layout: colour sequences
// only where the colour changes, the cursor forms ESC[r;c;H (fields) and
// ESC[r;cH (plain positioning), CR LF line ends. The clock is frozen at
// 2026-12-20 10:17:05, so the first turn rolls 1 + 3 after the frames
// (6,5) (1,6) (3,4) (5,2) (5,2).
#include <chrono>
#include <cstdio>
#include <string>

#include "door_fixture.h"

namespace lotrin::e2e {
namespace {

// Colour sequences, background 0 unless named.
const std::string kWhite = "\x1b[0;1;37;40m";         // 0/15
const std::string kGreen = "\x1b[0;1;32;40m";         // 0/10
const std::string kYellow = "\x1b[0;1;33;40m";        // 0/14
const std::string kRed = "\x1b[0;1;31;40m";           // 0/12
const std::string kYellowOnBlue = "\x1b[0;1;33;44m";  // 1/14, the menu key's echo
const std::string kCyanOnBlue = "\x1b[0;1;36;44m";    // 1/11, the menu key field
const std::string kBlueOnBlue = "\x1b[0;0;34;44m";    // 1/1, a blank die
const std::string kBlueOnGrey = "\x1b[0;0;34;47m";    // 7/1, a die face

const std::string kPromptClear = "\x1b[2;16;H" + std::string(62, ' ');
const std::string kMenuClear = kCyanOnBlue + "\x1b[21;48;H  ";
const std::string kMenuPark = kRed + "\x1b[21;48;H";

// Pips of the faces 1-6 (character 254), top, middle and bottom row.
const char* const kFaces[7][3] = {
    {"", "", ""},
    {"       ", "   \xFE   ", "       "},
    {"       ", " \xFE   \xFE ", "       "},
    {"     \xFE ", "   \xFE   ", " \xFE     "},
    {" \xFE   \xFE ", "       ", " \xFE   \xFE "},
    {" \xFE   \xFE ", "   \xFE   ", " \xFE   \xFE "},
    {" \xFE   \xFE ", " \xFE   \xFE ", " \xFE   \xFE "},
};
const char* const kLeftRows[3] = {"\x1b[19;22H", "\x1b[20;22H", "\x1b[21;22H"};
const char* const kRightRows[3] = {"\x1b[19;30H", "\x1b[20;30H", "\x1b[21;30H"};

// Both dice; the colour sequence goes before the first row only when the
// dice were drawn in another colour before.
std::string Dice(int left, int right, const std::string& colour) {
  std::string s;
  for (int r = 0; r < 3; ++r) s += kLeftRows[r] + (r == 0 ? colour : "") + kFaces[left][r];
  for (int r = 0; r < 3; ++r) s += kRightRows[r] + std::string(kFaces[right][r]);
  return s;
}

std::string Hex(const std::string& bytes) {
  std::string out;
  char cell[24];
  for (std::size_t i = 0; i < bytes.size(); i += 16) {
    std::snprintf(cell, sizeof cell, "%05zx ", i);
    out += cell;
    std::string text;
    for (std::size_t j = i; j < i + 16 && j < bytes.size(); ++j) {
      auto b = static_cast<unsigned char>(bytes[j]);
      std::snprintf(cell, sizeof cell, " %02x", b);
      out += cell;
      text += (b >= 0x20 && b < 0x7f) ? static_cast<char>(b) : '.';
    }
    out += std::string(3 * (16 - text.size()) + 2, ' ') + text + "\n";
  }
  return out;
}

// Where two streams part, and both as hex dumps.
std::string Mismatch(const std::string& got, const std::string& want) {
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  return "first difference at byte " + std::to_string(at) + " (received " +
         std::to_string(got.size()) + " bytes, expected " + std::to_string(want.size()) +
         ")\nreceived:\n" + Hex(got) + "expected:\n" + Hex(want);
}

class BytesTest : public RemoteDoorTest {
 protected:
  // What arrived from byte `from` on, once want.size() bytes are there, the
  // bytes so far already differ from want, or the door is gone (10 s at most).
  std::string Await(std::size_t from, const std::string& want) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      std::string got = door->raw.size() > from ? door->raw.substr(from) : std::string();
      if (got.size() >= want.size() || got != want.substr(0, got.size()))
        return got.substr(0, want.size());
      if (std::chrono::steady_clock::now() > deadline || !Pump(door, 20)) return got;
    }
  }
  // Compares the next piece of the stream at `at` and moves `at` past it, so
  // that every byte of the stream belongs to exactly one piece.
  void ExpectPiece(std::size_t& at, const std::string& want, const char* what) {
    std::string got = Await(at, want);
    EXPECT_EQ(got, want) << what << ": " << Mismatch(got, want);
    at += want.size();
  }
};

// Title files of the tests. Their own clear sequence (the first with a
// lower-case J) becomes the door's clear screen, and four NULs go out in
// its place.
const char kColourTitleFile[] = "\x1b[0m\x1b[2jColour title\r\nsecond line\r\n";
const char kMonoTitleFile[] = "\x1b[2JMono title\r\nsecond line\r\n";
const std::string kColourTitleSent =
    "\x1b[0m\x1b[2J\x1b[H" + std::string(4, '\0') + "Colour title\r\n";
const std::string kMonoTitleSent = "\x1b[2J\x1b[H" + std::string(4, '\0') + "Mono title\r\n";

// A caller whose drop file says ASCII is asked for the display mode in plain
// text: nothing goes out before the prompt, no colour sequence at all, and
// other keys get no echo. The letter is echoed with CR LF; then colour goes
// on with colour sequences, mono with clear sequences only, and ASCII is
// refused in plain text and the door ends.
TEST_F(BytesTest, DisplayModePromptAndWhatFollows) {
  struct Case {
    const char* keys;
    std::string after;  // from the echo on
    bool ends;          // the door ends after `after`
  };
  const std::string prompt =
      "\r\n"
      "Please select one of the following display choices: \r\n"
      "\r\n"
      "A> ASCII characters only - no colors or graphics\r\n"
      "C> Color graphics - colors and graphics\r\n"
      "M> Mono graphics - graphics but no colors\r\n"
      "\r\n"
      "Select: ";
  const Case cases[] = {
      {"x\rc",
       "C\r\n" + kGreen + "Lotrin - Version 3.0\r\n\r\n" + kWhite + "\x1b[2J\x1b[H" +
           kColourTitleSent,
       false},
      {"x\rm", "M\r\nLotrin - Version 3.0\r\n\r\n\x1b[2J\x1b[H" + kMonoTitleSent, false},
      {"x\ra", "A\r\nSorry.  This game requires ANSI graphics to be ON!\r\n", true},
  };
  WriteFile(DoorFile("Lotrin.ANS"), kColourTitleFile);
  WriteFile(DoorFile("Lotrin.ASC"), kMonoTitleFile);
  dorinfo.graphics = "0";
  WriteDrop();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("keys ") + c.keys);
    StartLine(LineSetup::kSocketPair);
    ASSERT_NE(door, nullptr);
    std::size_t at = 0;
    ExpectPiece(at, prompt, "the prompt");
    ASSERT_TRUE(Send(door, c.keys));
    ExpectPiece(at, c.after, "after the answer");
    if (c.ends) {
      EXPECT_EQ(WaitExit(door), 0);
      EXPECT_EQ(door->raw.size(), at)
          << "nothing after the refusal: " << Mismatch(door->raw, prompt + c.after);
    }
    CloseRemote(remote);
    door = nullptr;
  }
}

// A colour caller is not asked. The light grey set just before the line is
// checked is the first thing sent; the title line follows in green, then the
// title file after a clear in white.
//
// Fails at present: the door queues that light grey before its line is
// opened, and opening the line starts with an empty queue, so the sequence is
// lost and the stream begins with the green title line.
TEST_F(BytesTest, ColourCallerStreamStartsWithLightGrey) {
  WriteFile(DoorFile("Lotrin.ANS"), kColourTitleFile);
  StartLine(LineSetup::kSocketPair);
  ASSERT_NE(door, nullptr);
  std::size_t at = 0;
  ExpectPiece(at,
              "\x1b[0;0;37;40m" + kGreen + "Lotrin - Version 3.0\r\n\r\n" + kWhite +
                  "\x1b[2J\x1b[H" + kColourTitleSent,
              "the start of the stream");
}

// One whole turn from the menu key P back to the parked menu cursor, in
// pieces between the caller's keys: stake 5 on Under with 30 coins (60
// minutes, 2 minutes a coin), the dice show 1 + 3 and pay 10 coins.
TEST_F(BytesTest, OneTurnByteForByte) {
  StartLine(LineSetup::kSocketPair);
  ASSERT_NE(door, nullptr);
  ASSERT_TRUE(AtMenu()) << Dump(door);
  std::size_t at = door->raw.size();
  ASSERT_GE(at, kMenuClear.size() + kMenuPark.size());
  EXPECT_EQ(door->raw.substr(at - kMenuClear.size() - kMenuPark.size()), kMenuClear + kMenuPark)
      << "the menu waits with its key field cleared and the cursor parked";
  const std::size_t start = at;

  // P: the echo, the wager field cleared, the turn counted, the stake prompt.
  const std::string toStake = kYellowOnBlue + "P" +                     // menu echo
                              kGreen + "\x1b[3;3;H        " +           // wager cleared
                              "\x1b[23;3;H        " + "\x1b[23;3;H1" +  // turns 1
                              kWhite + kPromptClear +                   //
                              kGreen + "\x1b[2;16;HEnter number of coins to wager (1..10):" +  //
                              kWhite + " ";
  ASSERT_TRUE(Send(door, "p"));
  ExpectPiece(at, toStake, "P to the stake prompt");

  // The stake: its echo, the wager field, the coins and minutes after the
  // stake is taken, the bet prompt.
  const std::string toBet = std::string("5\r\n") +             // echo, line end
                            kGreen + "\x1b[3;3;H5" +           // wager field
                            kWhite + kPromptClear +            //
                            kGreen + "\x1b[11;3;H         " +  // coins cleared
                            "\x1b[11;3;H25" +                  // 30 - 5
                            "\x1b[7;3;H        " +             // minutes cleared
                            "\x1b[7;3;H50" +                   // 60 - 5 x 2
                            kWhite + kPromptClear +            //
                            kGreen +
                            "\x1b[2;16;HBetting on <U>nder Seven, <O>ver Seven, or <S>even: ";
  ASSERT_TRUE(Send(door, "5\r"));
  ExpectPiece(at, toBet, "stake to the bet prompt");

  // The bet: its echo, the title bar back, blank dice, five frames, the
  // outcome, the payout, coins and minutes, the menu again.
  std::string blank;
  for (int r = 0; r < 3; ++r) blank += kLeftRows[r] + (r == 0 ? kBlueOnBlue : "") + "       ";
  for (int r = 0; r < 3; ++r) blank += kRightRows[r] + std::string("       ");
  const std::string toMenu = kWhite + "U" + kPromptClear +  //
                             kYellow + "\x1b[2;36;H" +
                             "\x1b[1;5;35m \xFE \xFE \xFE " +                        // title bar
                             "\x1b[0;1;31mLotrin " + "\x1b[5;35m\xFE \xFE \xFE  " +  //
                             kWhite + "\x1b[0;m" +                                   //
                             blank +                                                 //
                             Dice(6, 5, kBlueOnGrey) + Dice(1, 6, "") + Dice(3, 4, "") +  // frames
                             Dice(5, 2, "") + Dice(5, 2, "") +                            //
                             Dice(1, 3, "") +                                             // outcome
                             kWhite + kPromptClear +                                      //
                             kGreen + "\x1b[2;16;H                       Paying 10 Coins" +  //
                             "\x1b[11;3;H         " + "\x1b[11;3;H35" +  // 25 + 10
                             "\x1b[7;3;H        " + "\x1b[7;3;H70" +     // 35 x 2
                             kMenuClear + kMenuPark;
  ASSERT_TRUE(Send(door, "u"));
  ExpectPiece(at, toMenu, "bet to the menu");
  ASSERT_TRUE(AtMenu()) << Dump(door);

  const std::string turn = toStake + toBet + toMenu;
  EXPECT_EQ(door->raw.substr(start), turn)
      << "the whole turn, nothing more: " << Mismatch(door->raw.substr(start), turn);
  EXPECT_EQ(Quit(), 0);
  ExpectBbsTime(70, 5, "70");
}

}  // namespace
}  // namespace lotrin::e2e
