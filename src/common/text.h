// Pure text routines shared by the console, the kit and the game: case,
// trimming, padding, numbers and the date and time of a moment. Only the
// ASCII letters change case; every other byte is left as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/numbers.h"  // IntValue, ParseInt16
#include "common/walltime.h"

namespace lotrin {

struct Console;

// An ASCII letter in upper case; any other byte as it is.
constexpr char UpperLetter(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr std::uint8_t UpperLetter(std::uint8_t c) {
  return static_cast<std::uint8_t>(UpperLetter(static_cast<char>(c)));
}
std::string UpperCase(std::string_view s);
// A text from the BBS's files (a name, a place) as the door shows and
// stores it: every control character (C0, ESC among them, and DEL) becomes
// a "?", so that it can neither drive a terminal nor break a line.
std::string VisibleText(std::string_view s);
std::string ProperCase(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
// The last two digits of a calendar or clock field, zero-padded ("07").
std::string TwoDigits(int v);
std::string DateText(const WallTime& t);  // MM-DD-YY
std::string TimeText(const WallTime& t);  // HH:MM:SS
std::string PadLeft(std::string_view s, int width);
std::string PadRight(std::string_view s, int width);
std::string RepeatChar(int count, char c);
std::string FirstWords(int count, std::string_view s);
std::string LeftChars(std::string_view s, int count);
std::string BoolText(bool b);

std::string IntText(long v);
// The same for a count that a BBS may give past the 16-bit range (32767
// and more for an "unlimited" caller): held at the limits instead of 0.
std::int16_t IntValueHeld(std::string_view s);
// Minute arithmetic: sums saturate at the 16-bit limits instead of wrapping.
std::int16_t SatAdd16(long a, long b);
std::int16_t Sat16(long v);

}  // namespace lotrin
