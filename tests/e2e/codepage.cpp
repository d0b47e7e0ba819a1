// Code page 437 as the IBM PC draws it, sixteen glyphs a row, and a UTF-8
// encoder.
#include "codepage.h"

#include <iterator>

namespace lotrin::e2e {
namespace {

// clang-format off
constexpr char32_t kCodePage[] =
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"      // 00
    U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼"      // 10
    U" !\"#$%&'()*+,-./"     // 20
    U"0123456789:;<=>?"      // 30
    U"@ABCDEFGHIJKLMNO"      // 40
    U"PQRSTUVWXYZ[\\]^_"     // 50
    U"`abcdefghijklmno"      // 60
    U"pqrstuvwxyz{|}~⌂"      // 70
    U"ÇüéâäàåçêëèïîìÄÅ"      // 80
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"      // 90
    U"áíóúñÑªº¿⌐¬½¼¡«»"      // A0
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"      // B0
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"      // C0
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"      // D0
    U"αßΓπΣσµτΦΘΩδ∞φε∩"      // E0
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";  // F0
// clang-format on
static_assert(std::size(kCodePage) == 256 + 1, "sixteen rows of sixteen glyphs");

}  // namespace

char32_t Cp437Glyph(std::uint8_t b) {
  return kCodePage[b];
}

void PutUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
    return;
  }
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  // Continuation bytes after the lead, six bits each.
  const int more = cp < 0x800 ? 1 : cp < 0x10000 ? 2 : 3;
  constexpr unsigned char kLead[] = {0x00, 0xC0, 0xE0, 0xF0};
  out += static_cast<char>(kLead[more] | (cp >> (6 * more)));
  for (int i = more - 1; i >= 0; --i) out += static_cast<char>(0x80 | ((cp >> (6 * i)) & 0x3F));
}

}  // namespace lotrin::e2e
