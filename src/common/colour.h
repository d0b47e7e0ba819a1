// PC text colours: foreground 0-15 (8-15 the bright forms), background 0-7,
// and blink. One value type for every colour the door passes around, the
// attribute byte of the text screen, and the one table between PC colour
// numbers and ANSI colour digits.
#pragma once

#include <cstdint>

namespace lotrin {

// The PC's colour numbers by their names. A colour is written with them:
// Colour{pc::kYellow, pc::kBlue}, or {pc::kWhite, pc::kBlack} where a
// Colour is expected. The bright forms (8-15) are foregrounds only.
namespace pc {

inline constexpr std::uint8_t kBlack = 0;
inline constexpr std::uint8_t kBlue = 1;
inline constexpr std::uint8_t kGreen = 2;
inline constexpr std::uint8_t kCyan = 3;
inline constexpr std::uint8_t kRed = 4;
inline constexpr std::uint8_t kMagenta = 5;
inline constexpr std::uint8_t kBrown = 6;
inline constexpr std::uint8_t kLightGrey = 7;
inline constexpr std::uint8_t kDarkGrey = 8;
inline constexpr std::uint8_t kLightBlue = 9;
inline constexpr std::uint8_t kLightGreen = 10;
inline constexpr std::uint8_t kLightCyan = 11;
inline constexpr std::uint8_t kLightRed = 12;
inline constexpr std::uint8_t kLightMagenta = 13;
inline constexpr std::uint8_t kYellow = 14;
inline constexpr std::uint8_t kWhite = 15;

}  // namespace pc

struct Colour {
  std::uint8_t fg = pc::kLightGrey;
  std::uint8_t bg = pc::kBlack;
  bool blink = false;
  friend bool operator==(const Colour&, const Colour&) = default;
};

// PC colour number (0-7) -> ANSI colour digit; the mapping is its own
// inverse, so the same table takes an ANSI digit back to the PC number.
inline constexpr char kPcToAnsiDigit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

constexpr int PcToAnsi(int pc) {
  return kPcToAnsiDigit[pc & 7] - '0';
}
constexpr int AnsiToPc(int ansi) {
  return kPcToAnsiDigit[ansi & 7] - '0';
}

// The text screen's attribute byte: foreground + 16 x background, bit 7 blink.
constexpr std::uint8_t AttrOf(Colour c) {
  return static_cast<std::uint8_t>((c.fg & 0x0F) | ((c.bg & 0x07) << 4) | (c.blink ? 0x80 : 0));
}

}  // namespace lotrin
