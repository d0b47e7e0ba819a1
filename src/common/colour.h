// PC text colours: foreground 0-15 (8-15 the bright forms), background 0-7,
// and blink. One value type for every colour the door passes around, the
// attribute byte of the text screen, and the one table between PC colour
// numbers and ANSI colour digits.
#pragma once

#include <cstdint>

namespace lotrin {

struct Colour {
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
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
