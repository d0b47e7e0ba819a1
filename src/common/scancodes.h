// The PC keyboard's scan codes: a key that has no character comes as two
// bytes, 0 and then its scan code. These are the codes the door's keys
// decode to and the status-bar keys and hot keys are looked up by.
#pragma once

#include <cstdint>

namespace lotrin::scancode {

// a to z, as Alt + letter gives them.
inline constexpr std::uint8_t kLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                              49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// Alt + a letter a-z.
consteval std::uint8_t Alt(char letter) {
  return kLetters[letter - 'a'];
}

inline constexpr std::uint8_t kAltC = Alt('c');
inline constexpr std::uint8_t kAltD = Alt('d');
inline constexpr std::uint8_t kAltG = Alt('g');
inline constexpr std::uint8_t kAltH = Alt('h');
inline constexpr std::uint8_t kAltJ = Alt('j');
inline constexpr std::uint8_t kAltO = Alt('o');
inline constexpr std::uint8_t kAltT = Alt('t');

// F1 to F10 are 59 to 68 in a row.
inline constexpr std::uint8_t kF1 = 59;
inline constexpr std::uint8_t kF2 = 60;
inline constexpr std::uint8_t kF3 = 61;
inline constexpr std::uint8_t kF10 = 68;

inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPgUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPgDn = 81;
inline constexpr std::uint8_t kIns = 82;
inline constexpr std::uint8_t kDel = 83;

static_assert(kAltC == 46 && kAltD == 32 && kAltO == 24 && kAltT == 20);

}  // namespace lotrin::scancode
