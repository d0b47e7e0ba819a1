// Code page 437 <-> Unicode: the glyph table checked against the code page
// written out as text, the UTF-8 encoder against hand-encoded bytes.
#include "common/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace lotrin {
namespace {

// Every byte of s as the UTF-8 of its screen glyph.
std::string Cp437ToUtf8(std::string_view s) {
  std::string out;
  for (char c : s) AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

std::string Range(int from, int to) {
  std::string s;
  for (int b = from; b <= to; ++b) s.push_back(static_cast<char>(b));
  return s;
}

TEST(Cp437, WholeCodePageAsText) {
  // 01h-1Fh, then 80h-FFh (FFh is the no-break space, U+00A0), as printed in
  // the IBM PC technical reference.
  EXPECT_EQ(Cp437ToUtf8(Range(0x01, 0x1F)), "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼");
  EXPECT_EQ(Cp437ToUtf8(Range(0x80, 0xBF)),
            "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐");
  EXPECT_EQ(Cp437ToUtf8(Range(0xC0, 0xFF)),
            "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0");
  EXPECT_EQ(Cp437ToUtf8(Range(0x20, 0x7E)), Range(0x20, 0x7E));
  EXPECT_EQ(Cp437ToUtf8("\x7F"), "⌂");
  EXPECT_EQ(Cp437ToUtf8(std::string("A\0B", 3)), "A B");  // NUL shows as a blank
}

TEST(Cp437, FrameGlyphsByCodePoint) {
  struct Case {
    int byte;
    char32_t cp;
  };
  // The frame pieces the status bar and boxes draw, and a few others.
  const Case cases[] = {
      {218, 0x250C}, {191, 0x2510}, {192, 0x2514}, {217, 0x2518}, {196, 0x2500}, {179, 0x2502},
      {201, 0x2554}, {187, 0x2557}, {200, 0x255A}, {188, 0x255D}, {205, 0x2550}, {186, 0x2551},
      {214, 0x2553}, {183, 0x2556}, {211, 0x2559}, {189, 0x255C}, {213, 0x2552}, {184, 0x2555},
      {212, 0x2558}, {190, 0x255B}, {254, 0x25A0}, {255, 0x00A0}, {0, 0x0020},   {0x41, 0x41},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(c.byte)), c.cp) << c.byte;
}

TEST(Cp437, ReverseIsExactForEveryGlyph) {
  std::set<char32_t> seen;
  for (int b = 1; b <= 255; ++b) {
    const char32_t cp = Cp437ToUnicode(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(seen.insert(cp).second)
        << "two bytes share U+" << std::hex << static_cast<std::uint32_t>(cp);
    EXPECT_EQ(UnicodeToCp437(cp), b) << b;
  }
}

TEST(Cp437, ReverseOfOtherCharacters) {
  struct Case {
    char32_t cp;
    int byte;
  };
  const Case cases[] = {
      {'A', 0x41},    {'\r', 0x0D},   {0x7F, 0x7F},   {0x00, 0x00},    // ASCII as itself
      {0x03B2, 0xE1}, {0x03BC, 0xE6}, {0x2126, 0xEA}, {0x2211, 0xE4},  // look-alikes
      {0x20AC, -1},   {0x00E3, -1},   {0xFFFD, -1},   {0x1F600, -1},  {0x110000, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UnicodeToCp437(c.cp), c.byte) << std::hex << static_cast<std::uint32_t>(c.cp);
}

TEST(Cp437, Utf8Encoding) {
  struct Case {
    char32_t cp;
    const char* bytes;
  };
  const Case cases[] = {
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0xA0, "\xC2\xA0"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x2554, "\xE2\x95\x94"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, "\xEF\xBF\xBD"},    // surrogate
      {0x110000, "\xEF\xBF\xBD"},  // past the last code point
  };
  for (const Case& c : cases) {
    std::string out = "x";
    AppendUtf8(out, c.cp);
    EXPECT_EQ(out, std::string("x") + c.bytes) << std::hex << static_cast<std::uint32_t>(c.cp);
  }
}

}  // namespace
}  // namespace lotrin
