// The shared text routines: their results are stored, compared and shown.
#include "common/text.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/statusbar.h"
#include "console_rig.h"
#include "door/doorinfo.h"

namespace lotrin {
namespace {

TEST(TextRoutines, Case) {
  EXPECT_EQ(ProperCase("JOHN SMITH-JONES"), "John Smith-Jones");
  EXPECT_EQ(ProperCase("mcDONALD"), "Mcdonald");
  EXPECT_EQ(ProperCase("o'BRIEN"), "O'brien");
  EXPECT_EQ(ProperCase("ANNE-MARIE"), "Anne-Marie");
  EXPECT_EQ(ProperCase(" jane"), " Jane");
  EXPECT_EQ(UpperCase("abc\x81\xE9z"), "ABC\x81\xE9Z");  // only a-z change
  // One byte: the bytes either side of a-z, and code page 437's letters, stay.
  const struct {
    std::uint8_t in, out;
  } bytes[] = {{'a', 'A'}, {'z', 'Z'}, {'m', 'M'},   {'`', '`'},   {'{', '{'},   {'A', 'A'},
               {'@', '@'}, {'0', '0'}, {0x81, 0x81}, {0xE1, 0xE1}, {0xFF, 0xFF}, {0, 0}};
  for (const auto& b : bytes) EXPECT_EQ(UpperLetter(b.in), b.out) << int{b.in};
}

// Control characters of a name from the BBS cannot reach a terminal or
// break a line of the door's files; everything else stays, code page 437
// letters included.
TEST(TextRoutines, VisibleText) {
  EXPECT_EQ(VisibleText("Jane Doe"), "Jane Doe");
  EXPECT_EQ(VisibleText("\x1b]0;title\a"), "?]0;title?");
  // Each control byte becomes one question mark, so the text keeps its length. The count 7 is
  // needed, as the string would otherwise end at the zero byte after "a".
  EXPECT_EQ(VisibleText(std::string("a\0b\x1f\x7f\r\n", 7)), "a?b????");
  EXPECT_EQ(VisibleText(" ~\x80\x9b\xff\xe9"), " ~\x80\x9b\xff\xe9");
}

TEST(TextRoutines, TrimAndPad) {
  EXPECT_EQ(TrimLeft("   "), "");
  EXPECT_EQ(TrimLeft("  a b "), "a b ");
  EXPECT_EQ(TrimRight("  a b  "), "  a b");
  EXPECT_EQ(PadLeft("12", 5), "   12");
  // Padding also cuts: a text longer than the width loses its end, so the result is exactly as
  // wide as asked.
  EXPECT_EQ(PadRight("ABCDEFG", 5), "ABCDE");
  EXPECT_EQ(PadRight("7 Min", 8), "7 Min   ");
  EXPECT_EQ(RepeatChar(0, 'x'), "");
  EXPECT_EQ(RepeatChar(3, 'x'), "xxx");
  EXPECT_EQ(FirstWords(1, "38400 BAUD,N,8,1"), "38400");
  // Each single blank ends a word, so the second word of "a  b" is the empty one between the two
  // blanks, and the result keeps the first blank.
  EXPECT_EQ(FirstWords(2, "a  b"), "a ");
  EXPECT_EQ(LeftChars("abcdef", 3), "abc");
  EXPECT_EQ(BoolText(true), "True");
}

TEST(TextRoutines, IntegerValues) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"60", 60},         {"  60", 60}, {"", 0},          {"abc", 0},
               {"60abc", 0},       {"-5", -5},   {"32767", 32767}, {"32768", 0},
               {"-32768", -32768}, {"007", 7},   {"60 ", 0},       {"+3", 3}};
  // Blanks are skipped in front but not behind, and whatever is no whole number or does not fit in
  // 16 bits counts as 0, not as the nearest limit.
  for (const Case& c : cases) EXPECT_EQ(IntValue(c.text), c.value) << c.text;
  std::int16_t v = 0;
  // ParseInt16 takes no blank in front, unlike IntValue, and tells a failure by its result, so a
  // bad text can be told from a real 0.
  EXPECT_FALSE(ParseInt16(" 5", v));
  EXPECT_FALSE(ParseInt16("", v));
  EXPECT_FALSE(ParseInt16("-", v));
  EXPECT_TRUE(ParseInt16("1000", v));
  EXPECT_EQ(v, 1000);
}

TEST(TextRoutines, SaturatingMinutes) {
  // 32767 + 10 is 32777, which would wrap to -32759 in 16 bits; the sum stops at the limit
  // instead.
  EXPECT_EQ(SatAdd16(32767, 10), 32767);
  EXPECT_EQ(SatAdd16(-32768, -1), -32768);
  EXPECT_EQ(SatAdd16(60, -70), -10);
}

TEST(TextRoutines, CountsPastSixteenBitsAreHeldAtTheLimits) {
  struct Case {
    const char* text;
    int want;
  };
  const Case cases[] = {
      {"60", 60},       {" 60", 60},       {"32767", 32767},   {"32768", 32767},
      {"99999", 32767}, {"+65535", 32767}, {"-40000", -32768}, {"", 0},
      {"abc", 0},       {"12x", 0},        {"-", 0},           {"999999999999999999999", 32767},
  };
  // This differs from IntValue only past the limits: "32768" gives 32767 here and 0 there. The
  // longest case does not fit in 64 bits either, so its size must be noticed while the digits are
  // read.
  for (const Case& k : cases) EXPECT_EQ(IntValueHeld(k.text), k.want) << k.text;
}

TEST(StatusBarText, Placeholders) {
  // The console reads the record it was made on.
  testing::ConsoleRig r;
  r.door.TimeLeft = 7;
  r.door.Security = 100;
  r.door.GraphicsMode = Graphics::kMono;
  r.door.BaudText = "38400 BAUD,N,8,1";
  EXPECT_EQ(ExpandStatusText(r.c, "~R|~S|~A|~B"), "7 Min   |100  |[MONO]|38400 Bps ");
  r.door.TimeLeft = 123;
  EXPECT_EQ(ExpandStatusText(r.c, "~R"), "123 Min ");
  EXPECT_EQ(ExpandStatusText(r.c, "a~Xb~"), "a?Xb?");
  r.door.Security = -1;  // shown unsigned
  EXPECT_EQ(ExpandStatusText(r.c, "~S"), "65535");
}

}  // namespace
}  // namespace lotrin
