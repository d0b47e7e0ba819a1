// Translating the caller's bytes: code page 437 to UTF-8 (if on) and a
// doubled IAC (on telnet) on the way out; on the way in, after the telnet
// stage, UTF-8 to code page 437, the escape sequences of function and
// cursor keys dropped, and CR LF and CR NUL folded into one CR.
#include <cstdint>
#include <string>

#include "common/ascii.h"
#include "common/cp437.h"
#include "platform/line.h"
#include "platform/line_internal.h"

namespace lotrin::plat {

using namespace line_internal;

namespace {

// Escape-sequence phases of the caller's keys.
constexpr int kEscNone = 0;
constexpr int kEscSeen = 1;
constexpr int kEscCsi = 2;
constexpr int kEscSs3 = 3;
constexpr int kEscMaxLength = 32;  // a longer "sequence" is dropped

// A CR followed at once by LF or NUL is one CR.
void Fold(LineState& l, std::uint8_t b) {
  if (l.afterCr && (b == '\n' || b == 0)) {
    l.afterCr = false;
    return;
  }
  l.afterCr = b == '\r';
  l.in.push_back(static_cast<char>(b));
}

// The caller's keys after decoding: an escape sequence (ESC [ ... final,
// ESC O x) is no key at all; a lone ESC waits for the pause to run out.
void Key(LineState& l, std::uint8_t b) {
  switch (l.escPhase) {
    case kEscSeen:
      if (b == '[' || b == 'O') {
        l.escPhase = b == '[' ? kEscCsi : kEscSs3;
        l.escLength = 2;
        return;
      }
      l.escPhase = kEscNone;
      Fold(l, ascii::kEsc);  // ESC and what follows it are keys of their own
      break;
    case kEscCsi:
      if (b >= 0x40 && b <= 0x7E) {
        l.escPhase = kEscNone;  // the final byte ends it
        return;
      }
      if (b >= 0x20 && b <= 0x3F && ++l.escLength < kEscMaxLength) return;
      l.escPhase = kEscNone;  // broken off: the sequence is dropped
      if (b >= 0x20 && b <= 0x3F) return;
      break;
    case kEscSs3:
      l.escPhase = kEscNone;
      if (b >= 0x20 && b <= 0x7E) return;
      break;
    default: break;
  }
  if (b == ascii::kEsc) {
    l.escPhase = kEscSeen;
    l.escAt = l.nowMs;
    return;
  }
  Fold(l, b);
}

// Length of the UTF-8 character a lead byte starts, 0 when it starts none.
std::size_t Utf8Length(std::uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// The second byte of a character: a continuation byte, narrowed after the
// leads whose plain range would allow overlong forms, surrogates or values
// past U+10FFFF.
bool SecondByteFits(std::uint8_t lead, std::uint8_t b) {
  switch (lead) {
    case 0xE0: return b >= 0xA0 && b <= 0xBF;
    case 0xED: return b >= 0x80 && b <= 0x9F;
    case 0xF0: return b >= 0x90 && b <= 0xBF;
    case 0xF4: return b >= 0x80 && b <= 0x8F;
    default: return b >= 0x80 && b <= 0xBF;
  }
}

}  // namespace

// Puts one byte through the UTF-8 stage (if on) and the CR folding.
void line_internal::DecodeChar(LineState& l, std::uint8_t b) {
  if (!l.utf8) {
    Key(l, b);
    return;
  }
  std::string& p = l.utf8Pending;
  if (!p.empty()) {
    const auto lead = static_cast<std::uint8_t>(p[0]);
    bool fits = p.size() == 1 ? SecondByteFits(lead, b) : (b >= 0x80 && b <= 0xBF);
    if (fits) {
      p.push_back(static_cast<char>(b));
      if (p.size() < Utf8Length(lead)) return;
      char32_t cp = lead & (p.size() == 2 ? 0x1F : p.size() == 3 ? 0x0F : 0x07);
      for (std::size_t i = 1; i < p.size(); ++i)
        cp = (cp << 6) | (static_cast<std::uint8_t>(p[i]) & 0x3F);
      p.clear();
      int c = UnicodeToCp437(cp);
      if (c >= 0) Key(l, static_cast<std::uint8_t>(c));
      return;
    }
    p.clear();  // a broken character is dropped; b starts afresh
  }
  if (b < 0x80) {
    Key(l, b);
  } else if (Utf8Length(b) != 0) {
    p.push_back(static_cast<char>(b));
  }
}

int LineKeyDeadline(const LineState& l, std::int64_t nowMs) {
  if (l.escPhase != kEscSeen) return -1;
  const std::int64_t left = l.escAt + kLineEscPauseMs - nowMs;
  return left <= 0 ? 0 : static_cast<int>(left);
}

void LineKeyTimeout(LineState& l, std::int64_t nowMs) {
  if (l.escPhase != kEscSeen || nowMs - l.escAt < kLineEscPauseMs) return;
  l.escPhase = kEscNone;
  Fold(l, ascii::kEsc);
}

void LineEncode(LineState& l, std::uint8_t ch) {
  if (l.utf8 && ch >= 0x80) {
    AppendUtf8(l.out, Cp437ToUnicode(ch));  // never a 255 byte
    return;
  }
  l.out.push_back(static_cast<char>(ch));
  if (l.telnet && ch == kTelnetIac) l.out.push_back(static_cast<char>(kTelnetIac));
}

void LineDecode(LineState& l, std::string_view bytes, std::int64_t nowMs) {
  l.nowMs = nowMs;
  for (char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if (l.telnet) {
      TelnetTake(l, b);
    } else {
      DecodeChar(l, b);
    }
  }
}

}  // namespace lotrin::plat
