// The BBSes' drop files as the front door reads them: what each form says
// of the call, shown as the DORINFO1.DEF the door is given, written out by
// hand line by line; and the BBS's own file handed back with the minutes the
// door settled, every byte but the time's lines as the BBS wrote it.
#include "bbslink/bbsdropfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "bbslink/dropfile.h"
#include "bbslink/timebank.h"
#include "exitinfo/ra200.h"

namespace lotrin {
namespace {

// The line end goes after the last line too, so a case that wants a file without one takes it off
// again with pop_back, which drops one byte and so suits a one-byte end.
std::string Join(const std::vector<std::string>& lines, const char* eol) {
  std::string s;
  for (const std::string& l : lines) s += l + eol;
  return s;
}

// Takes C strings, so a NUL inside a line would cut it short. A line built from a std::string has
// to be passed with c_str(); the temporary lives until the call is done, and its text has been
// copied by then.
std::string Crlf(std::initializer_list<const char*> lines) {
  std::string s;
  for (const char* l : lines) s += std::string(l) + "\r\n";
  return s;
}

// A 52-line DOOR.SYS of a remote caller, as Mystic writes it, with the
// lines given put in (line number, text) and cut after `count` lines.
std::vector<std::string> DoorSysLines(const std::map<int, std::string>& changed = {},
                                      std::size_t count = 52) {
  // Element n - 1 is line n of the file. The lines the cases lean on are 1 (port), 2 (speed), 4
  // (node), 10 (caller), 11 (town), 15 (level), 18 and 19 (seconds and minutes left, 3000 = 50 *
  // 60), 20 (graphics) and 35 (sysop). Shifting an entry breaks the numbers used throughout the
  // tests.
  std::vector<std::string> l = {"COM1:",
                                "38400",
                                "8",
                                "1",
                                "38400",
                                "Y",
                                "Y",
                                "Y",
                                "Y",
                                "Jane Doe",
                                "Springfield",
                                "000-000-0000",
                                "000-000-0000",
                                "",
                                "20",
                                "12",
                                "12/20/26",
                                "3000",
                                "50",
                                "GR",
                                "24",
                                "N",
                                "",
                                "",
                                "",
                                "7",
                                "Z",
                                "0",
                                "0",
                                "0",
                                "999999",
                                "01/01/00",
                                "",
                                "",
                                "Sam Sysop",
                                "Jane",
                                "00:00",
                                "Y",
                                "N",
                                "Y",
                                "7",
                                "0",
                                "12/20/26",
                                "10:17",
                                "10:17",
                                "9999",
                                "0",
                                "0",
                                "0",
                                "None",
                                "0",
                                "0"};
  // The keys count from 1 and must lie in 1 to 52, as the index is not checked. The changes go in
  // before the cut, so one past `count` is simply dropped; a count above 52 would add empty lines.
  for (const auto& [n, text] : changed) l[static_cast<std::size_t>(n - 1)] = text;
  l.resize(count);
  return l;
}

// The cases fill this by position, so the order of the fields matters. A case that stops after the
// node still checks the rest: the defaults say that the form gave no kind of connection and no
// handle.
struct ReadCase {
  const char* name;
  std::string file;
  std::string dorinfo;  // the DORINFO1.DEF that says what the file says
  std::int16_t node = 0;
  std::int16_t commType = 0;
  int handle = kNoHandle;
};

// What was read, made into the door's DORINFO1.DEF, reads back as the same
// call (the minutes as the door writes them: 0 to 32767).
void ExpectRead(BbsDropFileKind kind, const ReadCase& c) {
  SCOPED_TRACE(c.name);
  BbsDropFile f;
  // A failed ASSERT leaves only this function, so the caller's loop goes on with its next case.
  // The trace above tells which case failed.
  ASSERT_TRUE(ReadBbsDropFile(kind, c.file, f));
  EXPECT_EQ(f.kind, kind);
  EXPECT_EQ(DorinfoFile(f.call), c.dorinfo);
  EXPECT_EQ(f.node, c.node);
  EXPECT_EQ(f.commType, c.commType);
  EXPECT_EQ(f.handle, c.handle);
  BbsDropFile back;
  ASSERT_TRUE(ReadBbsDropFile(BbsDropFileKind::kDorinfo, DorinfoFile(f.call), back));
  // The whole call is compared, not just the text, so the first read must already have put names,
  // level and speed into the form the door writes. Only the minutes may differ: a file that says
  // -5 is written as 0, and the wanted value is clamped the same way before comparing.
  DorinfoCall want = f.call;
  want.minutesLeft = static_cast<std::int16_t>(std::clamp<int>(want.minutesLeft, 0, 32767));
  EXPECT_EQ(back.call, want);
}

TEST(BbsDropFiles, DoorSys) {
  const std::string mysticDorinfo = Crlf({"BBS", "Sam", "Sysop", "COM1", "38400 BAUD,N,8,1", "0",
                                          "Jane", "Doe", "Springfield", "1", "20", "50"});
  const ReadCase cases[] = {
      {"Mystic: 52 lines, LF", Join(DoorSysLines(), "\n"), mysticDorinfo, 1},
      {"Synchronet on a socket: CR LF, node 3, all capitals",
       Join(DoorSysLines({{1, "COM1:"},
                          {2, "115200"},
                          {4, "3"},
                          {10, "JANE DOE"},
                          {11, "SPRINGFIELD, IL"},
                          {15, "90"},
                          {18, "32767"},
                          {19, "612"},
                          {35, "SAM SYSOP"}}),
            "\r\n"),
       Crlf({"BBS", "SAM", "SYSOP", "COM1", "115200 BAUD,N,8,1", "0", "JANE", "DOE",
             "SPRINGFIELD, IL", "1", "90", "612"}),
       3},
      {"Local logon (COM0:), plain text (NG), no last line end",
       [] {
         std::string s = Join(DoorSysLines({{1, "COM0:"}, {20, "NG"}}), "\n");
         s.pop_back();
         return s;
       }(),
       Crlf({"BBS", "Sam", "Sysop", "COM0", "38400 BAUD,N,8,1", "0", "Jane", "Doe", "Springfield",
             "0", "20", "50"}),
       1},
      {"Port 0 and an empty port are local; 7E is plain text; a speed with words after it",
       Join(DoorSysLines({{1, " 0 "}, {2, "2400 BPS"}, {20, "7E"}}), "\r\n"),
       Crlf({"BBS", "Sam", "Sysop", "COM0", "2400 BAUD,N,8,1", "0", "Jane", "Doe", "Springfield",
             "0", "20", "50"}),
       1},
      {"COM2: is a remote caller on the door's one line; gr in any case",
       Join(DoorSysLines({{1, "com2:"}, {20, "  gr"}}), "\n"), mysticDorinfo, 1},
      {"The 31-line form: no sysop's name", Join(DoorSysLines({}, 31), "\r\n"),
       Crlf({"BBS", "", "", "COM1", "38400 BAUD,N,8,1", "0", "Jane", "Doe", "Springfield", "1",
             "20", "50"}),
       1},
      {"A short form of 20 lines, one name only", Join(DoorSysLines({{10, "Jane"}}, 20), "\n"),
       Crlf({"BBS", "", "", "COM1", "38400 BAUD,N,8,1", "0", "Jane", "", "Springfield", "1", "20",
             "50"}),
       1},
      {"Ten lines: no time, no graphics, no level", Join(DoorSysLines({}, 10), "\n"),
       Crlf({"BBS", "", "", "COM1", "38400 BAUD,N,8,1", "0", "Jane", "Doe", "", "0", "0", "0"}), 1},
      {"Empty: a local caller with nothing", "",
       Crlf({"BBS", "", "", "COM0", "0 BAUD,N,8,1", "0", "", "", "", "0", "0", "0"})},
      {"Hostile: control characters, a long name, numbers out of range",
       Join(DoorSysLines({{2, "99999999999999999999"},
                          {4, "99999"},
                          {10, "\x1b[2J\tMallory \x07" + std::string(300, 'x')},
                          {11, "Town\x1b[31m\x7f"},
                          {15, "99999"},
                          {19, "99999"},
                          {35, std::string("Sam\0Sysop", 9)}}),
            "\n"),
       Crlf({"BBS", "Sam?Sysop", "", "COM1", "2147483647 BAUD,N,8,1", "0", "?[2J",
             ("Mallory ?" + std::string(26, 'x')).c_str(), "Town?[31m?", "1", "0", "32767"})},
      {"No time left: a negative count is none", Join(DoorSysLines({{19, "-5"}}), "\n"),
       Crlf({"BBS", "Sam", "Sysop", "COM1", "38400 BAUD,N,8,1", "0", "Jane", "Doe", "Springfield",
             "1", "20", "0"}),
       1},
      {"Bare CR ends, blanks around the fields",
       Join(DoorSysLines({{10, "  Jane   Doe  "}, {15, " 20 "}, {19, " 50"}}), "\r"), mysticDorinfo,
       1},
  };
  for (const ReadCase& c : cases) ExpectRead(BbsDropFileKind::kDoorSys, c);
}

TEST(BbsDropFiles, Door32) {
  // The last numbers of a case are node, kind and handle. A handle counts only if the whole line
  // is a number in range: "5x" and 99999999999 give kNoHandle, while the unknown kind 7 is kept as
  // read. The text with a NUL inside needs its length, 62 bytes, or it would end at the NUL; it is
  // split after \x00 because the D of "Doe" would otherwise be taken as a hex digit of the escape.
  const ReadCase cases[] = {
      {"Mystic: a telnet caller on socket 5, LF",
       "2\n5\n38400\nMystic BBS 1.12 A48\n0\nJane Doe\nJane\n20\n50\n1\n1\n",
       Crlf({"Mystic BBS 1.12 A48", "Sysop", "", "COM1", "38400 BAUD,N,8,1", "0", "Jane", "Doe", "",
             "1", "20", "50"}),
       1, 2, 5},
      {"A local logon with CR LF ends",
       "0\r\n0\r\n0\r\nLotrin Test BBS\r\n0\r\nJane Doe\r\nJane\r\n100\r\n45\r\n1\r\n1\r\n",
       Crlf({"Lotrin Test BBS", "Sysop", "", "COM0", "0 BAUD,N,8,1", "0", "Jane", "Doe", "", "1",
             "100", "45"}),
       1, 0, 0},
      {"Synchronet on standard I/O: handle -1, node 4, no last line end",
       "0\n-1\n115200\nSynchronet BBS for Linux Version 3.20a\n12\nJane Doe\nJD\n90\n612\n1\n4",
       Crlf({"Synchronet BBS for Linux Version 3.20a", "Sysop", "", "COM0", "115200 BAUD,N,8,1",
             "0", "Jane", "Doe", "", "1", "90", "612"}),
       4, 0, kNoHandle},
      {"ENiGMA: telnet kind, no handle (-1), its fixed 546 minutes, plain text",
       "2\r\n-1\r\n0\r\nENiGMA 1/2 v0.0.14\r\n1\r\nJane Doe\r\njdoe\r\n30\r\n546\r\n0\r\n2\r\n",
       Crlf({"ENiGMA 1/2 v0.0.14", "Sysop", "", "COM1", "0 BAUD,N,8,1", "0", "Jane", "Doe", "", "0",
             "30", "546"}),
       2, 2, kNoHandle},
      {"No real name: the alias", "1\n3\n57600\nBBS\n1\n\nJD\n20\n50\n2\n1\n",
       Crlf({"BBS", "Sysop", "", "COM1", "57600 BAUD,N,8,1", "0", "JD", "", "", "1", "20", "50"}),
       1, 1, 3},
      {"Hostile handles and kinds: no descriptor; a huge time held",
       std::string("7\n99999999999\n38400\nB\x1b[5mBS\n1\nJane\x00"
                   "Doe\nJ\n99999\n99999\n-3\n99999\n",
                   62),
       Crlf({"B?[5mBS", "Sysop", "", "COM1", "38400 BAUD,N,8,1", "0", "Jane?Doe", "", "", "0", "0",
             "32767"}),
       0, 7, kNoHandle},
      {"A handle that is no number", "2\n5x\n0\nBBS\n1\nJane Doe\nJ\n20\n50\n1\n1\n",
       Crlf({"BBS", "Sysop", "", "COM1", "0 BAUD,N,8,1", "0", "Jane", "Doe", "", "1", "20", "50"}),
       1, 2, kNoHandle},
      {"Four lines only", "2\n6\n38400\nBBS",
       Crlf({"BBS", "Sysop", "", "COM1", "38400 BAUD,N,8,1", "0", "", "", "", "0", "0", "0"}), 0, 2,
       6},
      {"Empty", "",
       Crlf({"", "Sysop", "", "COM0", "0 BAUD,N,8,1", "0", "", "", "", "0", "0", "0"})},
  };
  for (const ReadCase& c : cases) ExpectRead(BbsDropFileKind::kDoor32, c);
}

TEST(BbsDropFiles, Dorinfo) {
  // A missing graphics line means on here, whereas in the other two forms it means off. A level of
  // 40000 falls to 0, minutes of 65535 stop at 32767 and -9 becomes 0. The long first line is cut
  // at 255 characters: the 4 of "?[2J" and 251 B's. The escape before 9600 is a string of its own,
  // since the digits would otherwise be read as part of it.
  const ReadCase cases[] = {
      {"Synchronet: capitals, LF, a 13th line",
       "LOTRIN TEST BBS\nSAM\nSYSOP\nCOM1\n115200 BAUD,N,8,1\n "
       "0\nJANE\nDOE\nSPRINGFIELD\n1\n50\n42\n-"
       "1\n",
       Crlf({"LOTRIN TEST BBS", "SAM", "SYSOP", "COM1", "115200 BAUD,N,8,1", "0", "JANE", "DOE",
             "SPRINGFIELD", "1", "50", "42"})},
      {"WWIV: its port, LF",
       "Lotrin Test BBS\nSam\nSysop\nCOM2\n38400 "
       "BAUD,N,8,1\n0\nJANE\nDOE\nSpringfield\n1\n20\n49\n",
       Crlf({"Lotrin Test BBS", "Sam", "Sysop", "COM2", "38400 BAUD,N,8,1", "0", "JANE", "DOE",
             "Springfield", "1", "20", "49"})},
      {"ENiGMA: DORINFOx.DEF, CR LF, the first name twice",
       Crlf({"Lotrin Test BBS", "sam", "sam", "COM1", "57600", "0", "Jane", "Jane", "Springfield",
             "1", "30", "546", "-1"}),
       Crlf({"Lotrin Test BBS", "sam", "sam", "COM1", "57600", "0", "Jane", "Jane", "Springfield",
             "1", "30", "546"})},
      {"Local, no port at all, an unlimited 65535",
       "B\r\nS\r\nO\r\nLOCAL\r\n0\r\n0\r\nJ\r\nD\r\nT\r\n0\r\n5\r\n65535",
       Crlf({"B", "S", "O", "", "0", "0", "J", "D", "T", "0", "5", "32767"})},
      {"Nine lines: graphics on, no level, no time (the door's reading)",
       "1\n2\n3\nCOM0\n5\n6\n7\n8\n9\n",
       Crlf({"1", "2", "3", "COM0", "5", "0", "7", "8", "9", "1", "0", "0"})},
      {"Hostile: control characters, long lines, a level out of range",
       "\x1b[2J" + std::string(300, 'B') + "\n\x07S\nO\nCOM1\n\x1b" +
           "9600\n0\nJ\tX\nD\x7f\nT\n1\n40000\n-9\n",
       Crlf({("?[2J" + std::string(251, 'B')).c_str(), "?S", "O", "COM1", "?9600", "0", "J?X", "D?",
             "T", "1", "0", "0"})},
      {"Empty", "", Crlf({"", "", "", "", "", "0", "", "", "", "1", "0", "0"})},
  };
  for (const ReadCase& c : cases) ExpectRead(BbsDropFileKind::kDorinfo, c);
}

TEST(BbsDropFiles, RefusesAFilePastItsBound) {
  // A file of nothing but line ends is valid for all three kinds, so its size alone decides.
  // Exactly the bound is accepted, and one byte more is refused.
  const std::string most(static_cast<std::size_t>(kBbsDropFileMaxBytes), '\n');
  for (BbsDropFileKind kind :
       {BbsDropFileKind::kDorinfo, BbsDropFileKind::kDoorSys, BbsDropFileKind::kDoor32}) {
    BbsDropFile f;
    f.node = 9;
    EXPECT_TRUE(ReadBbsDropFile(kind, most, f));
    // The read that succeeded may have set the node, so the marker is put back before the read
    // that must fail and leave it alone.
    f.node = 9;
    EXPECT_FALSE(ReadBbsDropFile(kind, most + "1", f));
    EXPECT_EQ(f.node, 9) << "left as it was";
    std::string out;
    // Refusing to change a file still fills `out` with the input, so a caller that writes `out`
    // back puts down the same bytes whether or not the time was carried.
    EXPECT_FALSE(HandBackTimeLeft(kind, most + "1", 70, out));
    EXPECT_EQ(out, most + "1");
  }
}

TEST(BbsDropFiles, SplitName) {
  // The name is split at the first run of blanks, and the rest stays whole as the last name: "van
  // Doe" is not split again. Spaces at both ends go, but a tab at the very end is not trimmed and
  // turns into '?', as other control characters do.
  struct Case {
    const char* name;
    const char* first;
    const char* last;
  } cases[] = {
      {"Jane Doe", "Jane", "Doe"},  {"  Jane\t\tvan Doe  ", "Jane", "van Doe"},
      {"Jane", "Jane", ""},         {"", "", ""},
      {"\x1b[H Doe", "?[H", "Doe"}, {"Jane Doe\t", "Jane", "Doe?"},
  };
  for (const Case& c : cases) {
    const CallerName n = SplitName(c.name);
    EXPECT_EQ(n.first.str(), c.first) << c.name;
    EXPECT_EQ(n.last.str(), c.last) << c.name;
  }
  // Each part of the name has its own bound: 40 letters are cut to 35.
  EXPECT_EQ(SplitName(std::string(40, 'a') + " b").first.size(), 35u);
}

// `carried` is the value HandBackTimeLeft returns, true when the file has the line the time goes
// in. Where it is false, `want` is the same text as `file`.
struct HandBackCase {
  const char* name;
  BbsDropFileKind kind;
  std::string file;
  long minutes;
  std::string want;
  bool carried;
};

TEST(BbsDropFiles, HandsTheTimeBack) {
  using K = BbsDropFileKind;
  const std::string doorSys = Join(DoorSysLines(), "\n");
  const std::string doorSysCrlf = Join(DoorSysLines(), "\r\n");
  std::string doorSysMixed = Join(DoorSysLines({}, 17), "\n") + "3000\r\n50\r" +
                             Join(DoorSysLines(), "\n").substr(doorSys.find("GR\n"));
  doorSysMixed.pop_back();  // no last line end
  const std::string doorSys31 = Join(DoorSysLines({}, 31), "\r\n");
  const std::string door32 = "2\n5\n38400\nMystic BBS 1.12 A48\n0\nJane Doe\nJane\n20\n50\n1\n1\n";
  const std::string door32Crlf =
      "0\r\n0\r\n0\r\nLotrin Test BBS\r\n0\r\nJane Doe\r\nJane\r\n100\r\n45\r\n1\r\n1\r\n";
  const std::string enigma = Crlf({"Lotrin Test BBS", "sam", "sam", "COM1", "57600", "0", "Jane",
                                   "Jane", "Springfield", "1", "30", "546", "-1"});
  const std::string eleven =
      "BBS\nSAM\nSYSOP\nCOM1\n38400 BAUD,N,8,1\n 0\nJANE\nDOE\nTown\n1\n50\n";
  // Changes just the two time lines, 18 and 19, of the standard file, so any other byte that
  // differs fails the comparison.
  const auto doorSysWith = [](const char* seconds, const char* minutes, const char* eol) {
    return Join(DoorSysLines({{18, seconds}, {19, minutes}}), eol);
  };
  const HandBackCase cases[] = {
      {"DOOR.SYS, LF: seconds and minutes", K::kDoorSys, doorSys, 70,
       doorSysWith("4200", "70", "\n"), true},
      {"DOOR.SYS, CR LF", K::kDoorSys, doorSysCrlf, 30, doorSysWith("1800", "30", "\r\n"), true},
      {"DOOR.SYS: each line's own end, no last line end", K::kDoorSys, doorSysMixed, 70,
       [&] {
         // Built like the mixed file above, with only the two numbers changed; the CR LF and the
         // bare CR after them must survive.
         std::string s = Join(DoorSysLines({}, 17), "\n") + "4200\r\n70\r" +
                         Join(DoorSysLines(), "\n").substr(doorSys.find("GR\n"));
         s.pop_back();
         return s;
       }(),
       true},
      {"DOOR.SYS: the seconds stop at 32767", K::kDoorSys, doorSys, 600,
       doorSysWith("32767", "600", "\n"), true},
      {"DOOR.SYS: more than the field holds", K::kDoorSys, doorSys, 100000,
       doorSysWith("32767", "32767", "\n"), true},
      {"DOOR.SYS: never below none", K::kDoorSys, doorSys, -20, doorSysWith("0", "0", "\n"), true},
      {"DOOR.SYS: the 31-line form carries the time", K::kDoorSys, doorSys31, 70,
       Join(DoorSysLines({{18, "4200"}, {19, "70"}}, 31), "\r\n"), true},
      {"DOOR.SYS with an end-of-file mark", K::kDoorSys, doorSysCrlf + "\x1a", 70,
       doorSysWith("4200", "70", "\r\n") + "\x1a", true},
      {"DOOR.SYS of 18 lines carries none", K::kDoorSys, Join(DoorSysLines({}, 18), "\n"), 70,
       Join(DoorSysLines({}, 18), "\n"), false},
      {"DOOR.SYS of 18 lines and a mark carries none", K::kDoorSys,
       Join(DoorSysLines({}, 18), "\r\n") + "\x1a", 70, Join(DoorSysLines({}, 18), "\r\n") + "\x1a",
       false},
      {"DOOR32.SYS, LF", K::kDoor32, door32, 75,
       "2\n5\n38400\nMystic BBS 1.12 A48\n0\nJane Doe\nJane\n20\n75\n1\n1\n", true},
      {"DOOR32.SYS, CR LF, to none", K::kDoor32, door32Crlf, -1,
       "0\r\n0\r\n0\r\nLotrin Test BBS\r\n0\r\nJane Doe\r\nJane\r\n100\r\n0\r\n1\r\n1\r\n", true},
      {"DOOR32.SYS: nine lines, the last without its end", K::kDoor32,
       "2\n5\n0\nB\n0\nJ\nJ\n20\n50", 51, "2\n5\n0\nB\n0\nJ\nJ\n20\n51", true},
      {"DOOR32.SYS of eight lines carries none", K::kDoor32, "2\n5\n0\nB\n0\nJ\nJ\n20\n", 51,
       "2\n5\n0\nB\n0\nJ\nJ\n20\n", false},
      {"DORINFOx.DEF: line 12 as the door writes it, line 13 kept", K::kDorinfo, enigma, 600,
       Crlf({"Lotrin Test BBS", "sam", "sam", "COM1", "57600", "0", "Jane", "Jane", "Springfield",
             "1", "30", "600", "-1"}),
       true},
      {"DORINFO: an end-of-file mark right after the time", K::kDorinfo, eleven + "42\x1a", 40000,
       eleven + "32767\x1a", true},
      {"DORINFO of eleven lines and a mark carries none", K::kDorinfo, eleven + "\x1a", 70,
       eleven + "\x1a", false},
      {"DORINFO of eleven lines carries none", K::kDorinfo, eleven, 70, eleven, false},
      {"Empty", K::kDorinfo, "", 70, "", false},
  };
  for (const HandBackCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    EXPECT_EQ(HandBackTimeLeft(c.kind, c.file, c.minutes, out), c.carried);
    EXPECT_EQ(out, c.want);
    // Handed back again, nothing changes; read back, it says the minutes.
    std::string again;
    EXPECT_EQ(HandBackTimeLeft(c.kind, out, c.minutes, again), c.carried);
    EXPECT_EQ(again, out);
    BbsDropFile f;
    ASSERT_TRUE(ReadBbsDropFile(c.kind, out, f));
    // `carried` is tested first because the empty case leaves `out` empty, and back() on an empty
    // string is undefined. Files that end in the mark are left out of this check.
    if (c.carried && out.back() != '\x1a') {
      EXPECT_EQ(f.call.minutesLeft, std::clamp<long>(c.minutes, 0, 32767));
    }
  }
}

// The door's own EXITINFO.BBS for a call: zero but the time limit, which
// says what line 12 of the DORINFO1.DEF made with it says.
TEST(BbsDropFiles, TheRecordMadeForACall) {
  // The two bytes are the limit with the low one first: 546 is 0x0222, so 0x22 then 0x02. 99999
  // stops at 32767, which is 0x7FFF, and -5 becomes 0.
  struct Case {
    long minutes;
    std::uint8_t low, high;
  } cases[] = {{50, 50, 0}, {546, 0x22, 0x02}, {99999, 0xFF, 0x7F}, {-5, 0, 0}};
  for (const Case& c : cases) {
    // With no earlier file to put it in, the result is the bare record, exactly kExitInfoSize
    // bytes, so comparing whole strings also proves that the fields outside the limit are zero.
    const std::string bytes = ExitInfoFileBytes("", CallExitInfo(c.minutes));
    std::string want(kExitInfoSize, '\0');
    want[ra200::kTmLimit] = static_cast<char>(c.low);
    want[ra200::kTmLimit + 1] = static_cast<char>(c.high);
    EXPECT_EQ(bytes, want) << c.minutes;
    // Puts the two bytes together again, 0x22 | 0x02 << 8 = 546, so the record and the text of the
    // minutes are held to the same limits and cannot drift apart.
    EXPECT_EQ(MinutesLeftText(c.minutes), std::to_string(c.low | (c.high << 8))) << c.minutes;
  }
  // A record put in a file keeps what the BBS wrote past it.
  const std::string before = std::string(kExitInfoSize, 'x') + "tail";
  // The x's fill exactly the record's place, so what follows kExitInfoSize must be the old tail,
  // neither cut off nor moved.
  EXPECT_EQ(ExitInfoFileBytes(before, CallExitInfo(1)).substr(kExitInfoSize), "tail");
}

}  // namespace
}  // namespace lotrin
