// Code page 437, the character set of the PC text screen, and its Unicode
// equivalents. Bytes 01h-1Fh and 7Fh are the screen's graphic forms (smiley,
// card suits, arrows, house), not controls; byte 00h shows as a blank.
#pragma once

#include <cstdint>
#include <string>

namespace lotrin {

// The Unicode character the PC screen shows for byte b.
char32_t Cp437ToUnicode(std::uint8_t b);
// The code page 437 byte for a Unicode character, or -1 if it has none.
// ASCII 00h-7Fh maps to itself (controls included); a few look-alikes
// (Greek beta, mu, Ohm sign, n-ary sum) map to the nearest glyph.
int UnicodeToCp437(char32_t cp);
// Appends cp in UTF-8; surrogates and values past U+10FFFF become U+FFFD.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace lotrin
