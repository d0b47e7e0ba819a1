// Code page 437 <-> Unicode. The forward table is the screen's glyph for
// every byte; the reverse lookup is the same table sorted by code point.
#include "common/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace lotrin {
namespace {

constexpr std::array<char32_t, 32> kLow = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00-07
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08-0F
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10-17
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18-1F
};

constexpr std::array<char32_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

using Pair = std::pair<char32_t, std::uint8_t>;

// Look-alikes that have no glyph of their own.
constexpr std::array<Pair, 4> kExtra = {{
    {0x03B2, 0xE1},  // Greek beta -> sharp s
    {0x03BC, 0xE6},  // Greek mu -> micro sign
    {0x2126, 0xEA},  // Ohm sign -> Omega
    {0x2211, 0xE4},  // n-ary sum -> Sigma
}};

// Everything outside ASCII: graphic forms of 01h-1Fh, 7Fh, 80h-FFh.
constexpr auto kReverse = [] {
  std::array<Pair, 31 + 1 + 128 + kExtra.size()> a{};
  std::size_t n = 0;
  for (std::size_t i = 1; i < kLow.size(); ++i) a[n++] = {kLow[i], static_cast<std::uint8_t>(i)};
  a[n++] = {0x2302, 0x7F};
  for (std::size_t i = 0; i < kHigh.size(); ++i)
    a[n++] = {kHigh[i], static_cast<std::uint8_t>(0x80 + i)};
  for (const Pair& p : kExtra) a[n++] = p;
  std::sort(a.begin(), a.end());
  return a;
}();

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t b) {
  if (b < 0x20) return kLow[b];
  if (b == 0x7F) return 0x2302;
  if (b >= 0x80) return kHigh[b - 0x80];
  return b;
}

int UnicodeToCp437(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  auto it = std::lower_bound(kReverse.begin(), kReverse.end(), cp,
                             [](const Pair& p, char32_t v) { return p.first < v; });
  if (it == kReverse.end() || it->first != cp) return -1;
  return it->second;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace lotrin
