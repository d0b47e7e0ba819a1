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

inline constexpr std::uint8_t kCtrlC = 0x03;  // Ctrl-C: ends the door at once
inline constexpr std::uint8_t kBell = 0x07;
inline constexpr std::uint8_t kBackspace = 0x08;
inline constexpr std::uint8_t kTab = 0x09;
inline constexpr std::uint8_t kLineFeed = 0x0A;
inline constexpr std::uint8_t kEnter = 0x0D;  // carriage return
inline constexpr std::uint8_t kCtrlP = 0x10;  // a line editor's other backspace
inline constexpr std::uint8_t kEsc = 0x1B;
inline constexpr std::uint8_t kSpace = 0x20;
inline constexpr std::uint8_t kTilde = 0x7E;  // the last printable one
inline constexpr std::uint8_t kDelete = 0x7F;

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
