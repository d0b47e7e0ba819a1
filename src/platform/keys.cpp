// Terminal key sequences -> PC key codes. The decoder works on the front of
// the unread bytes: each step either takes one whole key (or one dropped
// piece of garbage) or finds an incomplete prefix, which waits in `pending`
// for more bytes or for the Esc pause to run out. Everything is bounded: an
// escape sequence longer than kMaxSequence bytes is swallowed without being
// kept, a UTF-8 character is at most 4 bytes.
#include "platform/keys.h"

#include <algorithm>

#include "common/ascii.h"
#include "common/cp437.h"
#include "common/scancodes.h"

namespace lotrin::plat {
namespace {

constexpr std::size_t kMaxSequence = 32;

using namespace scancode;
using ascii::kEsc;

std::uint8_t U(char c) {
  return static_cast<std::uint8_t>(c);
}

void Key(KeyDecoder& k, std::uint8_t b) {
  k.out.push_back(b);
}
void Extended(KeyDecoder& k, std::uint8_t scan) {
  k.out.push_back(0);
  k.out.push_back(scan);
}

// A byte with the meta bit set that is no UTF-8: Alt + its letter, or nothing.
void MetaOrDrop(KeyDecoder& k, std::uint8_t b) {
  if (const std::uint8_t scan = ScanCodeOfLetter(static_cast<char>(b & 0x7F))) Extended(k, scan);
}

// Keys named by the final letter alone, the same after CSI and SS3.
struct FinalKey {
  char final;
  std::uint8_t scan;
};
constexpr FinalKey kFinalKeys[] = {
    {'A', kUp},  {'B', kDown}, {'C', kRight},  {'D', kLeft},   {'H', kHome},
    {'F', kEnd}, {'P', kF1},   {'Q', kF1 + 1}, {'R', kF1 + 2}, {'S', kF1 + 3},
};

bool FinalLetterKey(KeyDecoder& k, std::uint8_t f) {
  for (const FinalKey& e : kFinalKeys) {
    if (U(e.final) == f) {
      Extended(k, e.scan);
      return true;
    }
  }
  return false;
}

// The key of a complete CSI sequence with parameter bytes p and final byte f;
// anything not a key is swallowed.
void CsiKey(KeyDecoder& k, std::string_view p, std::uint8_t f) {
  if (!std::all_of(p.begin(), p.end(), [](char c) { return (c >= '0' && c <= '9') || c == ';'; }))
    return;  // private markers or intermediates: a report, not a key
  if (FinalLetterKey(k, f) || f != '~') return;
  int n = 0;
  for (char c : p) {
    if (c == ';') break;
    n = std::min(n * 10 + (c - '0'), 9999);
  }
  switch (n) {
    case 1:
    case 7: Extended(k, kHome); break;
    case 4:
    case 8: Extended(k, kEnd); break;
    case 2: Extended(k, kIns); break;
    case 3: Extended(k, kDel); break;
    case 5: Extended(k, kPgUp); break;
    case 6: Extended(k, kPgDn); break;
    default:
      if (n >= 11 && n <= 15)
        Extended(k, static_cast<std::uint8_t>(kF1 + (n - 11)));  // F1-F5
      else if (n >= 17 && n <= 21)
        Extended(k, static_cast<std::uint8_t>(kF1 + 5 + (n - 17)));  // F6-F10
      break;
  }
}

// The key of ESC O f (keypad in application mode included).
void Ss3Key(KeyDecoder& k, std::uint8_t f) {
  if (FinalLetterKey(k, f)) return;
  if (f == 'M') {
    Key(k, 13);
    return;
  }
  if (f >= 'p' && f <= 'y')
    Key(k, static_cast<std::uint8_t>('0' + (f - 'p')));
  else if (f >= 'j' && f <= 'o')
    Key(k, static_cast<std::uint8_t>("*+,-./"[f - 'j']));
  else if (f == 'X')
    Key(k, '=');
}

// Each Decode* returns the bytes taken from the front of s, 0 when s is an
// incomplete prefix that must wait.

std::size_t DecodeCsi(KeyDecoder& k, std::string_view s) {
  if (s.size() >= 3 && s[2] == '[') {  // Linux console F1-F5: ESC [ [ A..E
    if (s.size() < 4) return 0;
    if (s[3] >= 'A' && s[3] <= 'E') {
      Extended(k, static_cast<std::uint8_t>(kF1 + (s[3] - 'A')));
      return 4;
    }
    return 3;
  }
  for (std::size_t i = 2; i < s.size(); ++i) {
    const std::uint8_t b = U(s[i]);
    if (b >= 0x20 && b <= 0x3F) continue;  // parameters and intermediates
    if (b >= 0x40 && b <= 0x7E) {
      if (i + 1 <= kMaxSequence) CsiKey(k, s.substr(2, i - 2), b);
      return i + 1;
    }
    return i;  // broken off: drop what came, the byte starts afresh
  }
  if (s.size() > kMaxSequence) {
    k.discarding = true;
    return s.size();
  }
  return 0;
}

std::size_t DecodeSs3(KeyDecoder& k, std::string_view s) {
  std::size_t i = 2;
  while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) ++i;  // modifier forms
  if (i == s.size()) {
    if (s.size() > kMaxSequence) {
      k.discarding = true;
      return s.size();
    }
    return 0;
  }
  const std::uint8_t f = U(s[i]);
  if (f >= 0x40 && f <= 0x7E) {
    Ss3Key(k, f);
    return i + 1;
  }
  if (i == 2) {  // ESC O and then no sequence: Alt-O
    Extended(k, kAltO);
    return 2;
  }
  return i;
}

std::size_t DecodeEscape(KeyDecoder& k, std::string_view s) {
  if (s.size() < 2) return 0;
  const std::uint8_t b = U(s[1]);
  if (b == '[') return DecodeCsi(k, s);
  if (b == 'O') return DecodeSs3(k, s);
  if (const std::uint8_t scan = ScanCodeOfLetter(static_cast<char>(b))) {
    Extended(k, scan);
    return 2;
  }
  Key(k, kEsc);  // Esc, and the next byte on its own (another ESC included)
  return 1;
}

std::size_t DecodeHigh(KeyDecoder& k, std::string_view s) {
  const std::uint8_t lead = U(s[0]);
  if (lead < 0xC0) return 1;  // a stray continuation byte
  const std::size_t len = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 0;
  if (len == 0) {
    MetaOrDrop(k, lead);
    return 1;
  }
  char32_t cp = lead & (0x7F >> len);
  for (std::size_t j = 1; j < len; ++j) {
    if (j >= s.size()) return 0;
    if ((U(s[j]) & 0xC0) != 0x80) {
      MetaOrDrop(k, lead);
      return 1;
    }
    cp = (cp << 6) | (U(s[j]) & 0x3F);
  }
  constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return len;
  // Only the upper half: the graphic forms of 01h-1Fh and 7Fh would read as
  // control keys (an arrow glyph as Esc, a note as Enter).
  if (const int b = UnicodeToCp437(cp); b >= 0x80) Key(k, static_cast<std::uint8_t>(b));
  return len;
}

std::size_t DecodeOne(KeyDecoder& k, std::string_view s, std::int64_t nowMs, bool afterCr) {
  const std::uint8_t b = U(s[0]);
  if (b == kEsc) return DecodeEscape(k, s);
  if (b >= 0x80) return DecodeHigh(k, s);
  const bool crTail = afterCr && nowMs - k.crAt <= kEscPauseMs;
  switch (b) {
    case 0:  // never a key of its own: it would start a two-byte key
      break;
    case ascii::kLineFeed:
      if (!crTail) Key(k, ascii::kLineFeed);
      break;
    case ascii::kEnter:
      Key(k, ascii::kEnter);
      k.afterCr = true;
      k.crAt = nowMs;
      break;
    case ascii::kBackspace:
    case ascii::kDelete: Key(k, ascii::kBackspace); break;
    default: Key(k, b); break;
  }
  return 1;
}

}  // namespace

std::uint8_t ScanCodeOfLetter(char c) {
  if (c >= 'a' && c <= 'z') return kLetters[c - 'a'];
  if (c >= 'A' && c <= 'Z') return kLetters[c - 'A'];
  return 0;
}

void KeysTimeout(KeyDecoder& k, std::int64_t nowMs) {
  if (nowMs - k.pendingSince < kEscPauseMs) return;
  k.discarding = false;
  if (k.pending.empty()) return;
  const std::size_t n = k.pending.size();
  const std::uint8_t first = U(k.pending[0]);
  const char second = n > 1 ? k.pending[1] : '\0';
  k.pending.clear();
  k.afterCr = false;
  if (first == kEsc) {
    if (n == 1) {
      Key(k, kEsc);
    } else if (n == 2 && second == 'O') {
      Extended(k, kAltO);
    } else if (n == 2 && second == '[') {
      Key(k, kEsc);
      Key(k, '[');
    }  // a longer sequence broken off: dropped
  } else if (n == 1) {
    MetaOrDrop(k, first);  // a lead byte that never got its continuation
  }
}

void KeysFeed(KeyDecoder& k, std::string_view bytes, std::int64_t nowMs) {
  KeysTimeout(k, nowMs);
  const bool hadPending = !k.pending.empty();
  std::string work = std::move(k.pending);
  k.pending.clear();
  work.append(bytes);
  const std::string_view all(work);
  std::size_t pos = 0;
  bool took = false;
  while (pos < all.size()) {
    if (k.discarding) {
      const std::uint8_t b = U(all[pos]);
      if (b >= 0x20 && b <= 0x7E) {
        ++pos;
        took = true;
        k.discarding = b <= 0x3F;  // the final byte ends it
        continue;
      }
      k.discarding = false;
    }
    const bool afterCr = k.afterCr;
    k.afterCr = false;
    const std::size_t n = DecodeOne(k, all.substr(pos), nowMs, afterCr);
    if (n == 0) {
      k.afterCr = afterCr;
      break;
    }
    pos += n;
    took = true;
    if (k.discarding) k.pendingSince = nowMs;
  }
  k.pending.assign(all.substr(pos));
  if (!k.pending.empty() && (took || !hadPending)) k.pendingSince = nowMs;
}

int KeysDeadline(const KeyDecoder& k, std::int64_t nowMs) {
  if (k.pending.empty() && !k.discarding) return -1;
  const std::int64_t left = k.pendingSince + kEscPauseMs - nowMs;
  return static_cast<int>(std::clamp<std::int64_t>(left, 0, kEscPauseMs));
}

}  // namespace lotrin::plat
