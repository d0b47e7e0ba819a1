// The port a DORINFO file's line 4 names, as the kit's start-up and the
// drop-file reader both take it; the file's bytes as the time write-back
// rewrites them.
#include "bbslink/dropfile.h"

#include <gtest/gtest.h>

#include <string>

namespace lotrin {
namespace {

TEST(DropFileTest, PortOfLineFour) {
  struct Case {
    const char* line;
    int port;
  } cases[] = {
      {"COM0", 0},
      {"COM1", 1},
      {"COM4", 4},
      {"  COM2  ", 2},
      {"COM3:38400,N,8,1", 3},
      {"FOSSILCOM1", 1},  // anywhere in the line
      {"COM2 COM0", 0},   // COM0 is looked for first
      {"COM4COM1", 1},
      {"COM5", kNoPort},
      {"com1", kNoPort},  // upper case only
      {"COM 1", kNoPort},
      {"", kNoPort},
  };
  for (const Case& c : cases) EXPECT_EQ(DorinfoPort(c.line), c.port) << '"' << c.line << '"';
}

// Line 12 of a DORINFO file rewritten: every other byte stays as the BBS
// wrote it (lines after the 12th, an end-of-file mark, long lines, mixed
// line ends, a last line without its end); a file of fewer lines gets the
// missing ones empty, with its own line end.
TEST(DropFileTest, OnlyTheLineRewrittenChanges) {
  const std::string eleven =
      "BBS\r\nSAM\r\nSYSOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n "
      "0\r\nJANE\r\nDOE\r\nTown\r\n1\r\n100\r\n";
  const std::string longCity = std::string(1000, 'C');
  struct Case {
    const char* name;
    std::string file;
    std::string want;
  } cases[] = {
      {"Twelve", eleven + "60\r\n", eleven + "70\r\n"},
      {"ThirteenAndEndMark", eleven + "60\r\nEXTRA\r\n\x1a", eleven + "70\r\nEXTRA\r\n\x1a"},
      {"EndMarkOnTheLine", eleven + "60\x1a", eleven + "70"},
      {"NoLastLineEnd", eleven + "60", eleven + "70"},
      {"LongLine", "A\r\n" + longCity + "\r\n" + eleven.substr(10) + "60\r\n",
       "A\r\n" + longCity + "\r\n" + eleven.substr(10) + "70\r\n"},
      {"LfAndCr", "1\n2\r3\r\n4\n5\n6\n7\n8\n9\n10\n11\n60\nrest",
       "1\n2\r3\r\n4\n5\n6\n7\n8\n9\n10\n11\n70\nrest"},
      {"NineLines", "1\n2\n3\n4\n5\n6\n7\n8\n9\n", "1\n2\n3\n4\n5\n6\n7\n8\n9\n\n\n70\n"},
      {"NineWithoutLastEnd", "1\r2\r3\r4\r5\r6\r7\r8\r9", "1\r2\r3\r4\r5\r6\r7\r8\r9\r\r\r70\r"},
      {"BareCrAtTheEnd", "1\n2\n3\r", "1\n2\n3\r\r\r\r\r\r\r\r\r70\r"},
      {"Empty", "", "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n70\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WithDorinfoLine(c.file, 11, "70"), c.want) << c.name;
  }
}

TEST(DropFileTest, LineEndOfTheFile) {
  EXPECT_EQ(DorinfoLineEnd("a\r\nb\n"), "\r\n");
  EXPECT_EQ(DorinfoLineEnd("a\nb\r\n"), "\n");
  EXPECT_EQ(DorinfoLineEnd("a\rb"), "\r");
  EXPECT_EQ(DorinfoLineEnd("a\r"), "\r\n");  // a CR at the very end tells nothing
  EXPECT_EQ(DorinfoLineEnd("abc"), "\r\n");
  EXPECT_EQ(DorinfoLineEnd(std::string(5000, 'x') + "\n"), "\r\n");  // past the first 4096
}

}  // namespace
}  // namespace lotrin
