// Names from the BBS's drop file that carry control characters: escape
// sequences that would set a terminal's title, move its cursor, clear it
// or make it answer, and other control bytes. They reach no terminal and
// no file of the door raw: the caller sees "?" where each was, on the
// game screen and in the player log the next caller reads; the sysop's
// screen and status bar show the same; the player log and the turns file
// hold the same. A remote caller on a socket pair, the sysop on a second
// pty; the clock frozen at 2026-12-20 10:17:05.
#include <algorithm>

#include "door_fixture.h"

namespace lotrin::e2e {
namespace {

struct NameCase {
  const char* name;
  std::string first, last, city;  // DORINFO lines 7, 8 and 9
  std::string shown;              // the caller's name as the door shows it
  std::string shownCity;          // the city on the sysop's status bar
  std::string payload;            // bytes that must reach no terminal
};

std::vector<NameCase> Cases() {
  return {
      {"TitleSequence", "\x1b]0;OWNED\aJANE", "DOE", "Springfield", "?]0;owned?jane Doe",
       "Springfield", "\x1b]0;"},
      {"CursorMove", "JANE", "\x1b[10;10HDOE", "Springfield", "Jane ?[10;10hdoe", "Springfield",
       "\x1b[10;10"},
      {"ClearScreen", "JANE", "D\x1b[2JOE", "Springfield", "Jane D?[2joe", "Springfield",
       "\x1b[2j"},
      {"StatusQuery", "JANE\x1b[6n", "DOE", "Springfield", "Jane?[6n Doe", "Springfield",
       "\x1b[6n"},
      {"BellDelAndNul", "JA\aNE", std::string("D\x7FO\0E", 5), "Springfield", "Ja?ne D?o?e",
       "Springfield", "\a"},
      {"HostileCity", "JANE", "DOE", "\x1b[2J\x1b]0;X\aTown", "Jane Doe", "?[2j?]0;x?town",
       "\x1b]0;X"},
  };
}

class HostileName : public RemoteDoorTest, public ::testing::WithParamInterface<NameCase> {
 protected:
  // No byte below 32 but the line ends, and none of 127.
  static void ExpectPlainText(const std::string& file, const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      EXPECT_TRUE((b >= 0x20 && b != 0x7F) || b == '\r' || b == '\n')
          << file << " holds byte " << static_cast<int>(b) << " at " << i;
    }
  }
};

TEST_P(HostileName, ReachesNoTerminalAndNoFileRaw) {
  const NameCase& c = GetParam();
  dorinfo.first = c.first;
  dorinfo.last = c.last;
  dorinfo.city = c.city;
  WriteDrop();
  RemoteOptions opt;
  opt.line = LineSetup::kSocketPair;
  opt.sysopTty = true;
  ASSERT_NE(StartLine(opt), nullptr);
  ASSERT_TRUE(AtMenu()) << Dump(door);
  EXPECT_NE(Row(door, 23).find("Player: " + c.shown), std::string::npos) << Dump(door);
  ASSERT_TRUE(WaitText(remote.sysop, "Player: " + c.shown)) << Dump(remote.sysop);

  // The sysop's status bar, page 1 (the caller and the city).
  ASSERT_TRUE(Send(remote.sysop, "\x1bOP"));
  EXPECT_TRUE(WaitRow(remote.sysop, 24, c.shown + " of " + c.shownCity + " at 38400 Bps"))
      << Dump(remote.sysop);

  EXPECT_EQ(Quit(), 0) << Dump(door);
  EXPECT_EQ(door->raw.find(c.payload), std::string::npos) << "the caller's terminal got it";
  const std::string log = ReadFile(DoorFile("LT_01.LOG"));
  EXPECT_EQ(log, "12-20-2026 10:17 " + c.shown + ":\r\n--0 turns, Broke even \r\n");
  ExpectPlainText("LT_01.LOG", log);
  const std::string turns = ReadFile(DoorFile("Lotrin.TRN"));
  EXPECT_EQ(turns, c.shown + ":0\r\n");
  ExpectPlainText("Lotrin.TRN", turns);
  CloseRemote(remote);
  door = nullptr;

  // The next caller reads the log.
  dorinfo = Dorinfo{};
  dorinfo.port = "COM1";
  WriteDrop();
  ASSERT_NE(StartLine(opt), nullptr);
  ASSERT_TRUE(AtMenu()) << Dump(door);
  ASSERT_TRUE(Send(door, "l"));
  ASSERT_TRUE(WaitText(door, " Lotrin Player Log -- Last 15 Players")) << Dump(door);
  EXPECT_NE(Row(door, 7).find((" 12-20-2026 10:17 " + c.shown + ":").substr(0, 40)),
            std::string::npos)
      << Dump(door);
  ASSERT_TRUE(Send(door, " "));
  ASSERT_TRUE(AtMenu()) << Dump(door);
  EXPECT_EQ(door->raw.find(c.payload), std::string::npos) << "the next caller's terminal got it";
  EXPECT_EQ(Quit(), 0) << Dump(door);
}

INSTANTIATE_TEST_SUITE_P(Names, HostileName, ::testing::ValuesIn(Cases()), ByName());

}  // namespace
}  // namespace lotrin::e2e
