// ASCII letter case, for names and keywords that match without regard to it.
// Only A-Z and a-z have a case here: bytes past 127 (code page 437 or UTF-8)
// match only themselves. And the control codes the door's keys and screens
// know by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lotrin {

namespace ascii {

// The control code Ctrl and a key types: Ctrl('A') is 01h, Ctrl('[') Esc.
consteval std::uint8_t Ctrl(char key) {
  return static_cast<std::uint8_t>(key - '@');
}

inline constexpr std::uint8_t kCtrlC = Ctrl('C');  // ends the door at once
inline constexpr std::uint8_t kBell = Ctrl('G');
inline constexpr std::uint8_t kBackspace = Ctrl('H');
inline constexpr std::uint8_t kTab = Ctrl('I');
inline constexpr std::uint8_t kLineFeed = Ctrl('J');
inline constexpr std::uint8_t kFormFeed = Ctrl('L');
inline constexpr std::uint8_t kEnter = Ctrl('M');  // carriage return
inline constexpr std::uint8_t kCtrlP = Ctrl('P');  // a line editor's other backspace
inline constexpr std::uint8_t kEsc = Ctrl('[');
inline constexpr std::uint8_t kSpace = 0x20;  // the first printable one
inline constexpr std::uint8_t kTilde = 0x7E;  // the last printable one
inline constexpr std::uint8_t kDelete = 0x7F;

static_assert(kCtrlC == 3 && kBackspace == 8 && kEnter == 13 && kEsc == 27);

}  // namespace ascii

constexpr char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// The same text but for the case of ASCII letters.
constexpr bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace lotrin
