// Decodes a terminal's key sequences into the PC key codes the door
// expects: printable keys and Enter (CR) as they are, Backspace (8 or 127)
// as 8, cursor keys as 0 + scan code (up 72, down 80, left 75, right 77),
// F1-F10 as 0 + 59..68, Alt + letter (ESC then the letter, or the meta bit)
// as 0 + the letter's scan code, and Esc alone after a short pause. Home,
// End, PgUp, PgDn, Ins, Del become 0 + 71, 79, 73, 81, 82, 83. The terminal
// speaks UTF-8: a character that code page 437 has becomes its byte, any
// other is dropped; a lone byte with the meta bit set that does not start a
// valid UTF-8 sequence is Alt + its letter. NUL is dropped (it would read as
// the first byte of a two-byte key); unknown sequences are swallowed whole.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace lotrin::plat {

constexpr int kEscPauseMs = 60;

struct KeyDecoder {
  std::string pending;            // an incomplete sequence
  std::int64_t pendingSince = 0;  // monotonic ms when `pending` began
  std::deque<std::uint8_t> out;   // decoded key bytes (0 + scan for two-byte keys)
  // Enter seen: an LF or NUL right after it (within the pause) is its tail.
  bool afterCr = false;
  std::int64_t crAt = 0;
  // Inside an over-long CSI sequence: its remaining bytes are swallowed up
  // to its final byte, or until the pause runs out (measured from pendingSince).
  bool discarding = false;
};

// Feeds bytes read from the terminal at time nowMs.
void KeysFeed(KeyDecoder& k, std::string_view bytes, std::int64_t nowMs);
// Resolves a pending sequence whose pause has run out (Esc alone).
void KeysTimeout(KeyDecoder& k, std::int64_t nowMs);
// Milliseconds until KeysTimeout must be called, or -1 when nothing is pending.
int KeysDeadline(const KeyDecoder& k, std::int64_t nowMs);

// The scan code of a letter a-z or A-Z (for Alt + letter), 0 for anything else.
std::uint8_t ScanCodeOfLetter(char c);

}  // namespace lotrin::plat
