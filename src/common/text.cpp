/*
 * Builds a new string or number from each input and keeps no state, so a view passed in need only
 * live for the call. Date and time stamps are put together from TwoDigits, and sums are clamped
 * through Sat16. IntValueHeld relies on ParseInt16 first and checks the digits itself only when
 * that refuses the text.
 */
#include "common/text.h"

namespace lotrin {
namespace {

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

}  // namespace

// Written out rather than through printf, whose formatting code an idle door
// otherwise keeps resident just for its start-up stamp.
std::string TwoDigits(int v) {
  // The second remainder brings a negative value into 0-99, so both characters are digits: 1994
  // gives 94, -7 gives 93.
  const int n = (v % 100 + 100) % 100;
  return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = UpperLetter(c);
  return r;
}

std::string VisibleText(std::string_view s) {
  std::string r(s);
  for (char& c : r) {
    // Unsigned, because where char is signed the bytes from 80h up would compare below 0x20 and
    // turn into "?".
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = '?';
  }
  return r;
}

std::string ProperCase(std::string_view s) {
  std::string r(s);
  for (std::size_t i = 0; i < r.size(); ++i) {
    // The previous character is already converted, but case never alters a blank or hyphen:
    // "mary-ann o'neil" gives "Mary-Ann O'neil".
    bool start = i == 0 || r[i - 1] == ' ' || r[i - 1] == '-';
    r[i] = start ? UpperLetter(r[i]) : LowerAscii(r[i]);
  }
  return r;
}

std::string TrimLeft(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

std::string DateText(const WallTime& t) {
  return TwoDigits(t.month) + "-" + TwoDigits(t.day) + "-" + TwoDigits(t.year % 100);
}

std::string TimeText(const WallTime& t) {
  return TwoDigits(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second);
}

std::string PadLeft(std::string_view s, int width) {
  if (width < 0) width = 0;
  auto w = static_cast<std::size_t>(width);
  // A text that is too long loses its right end here too, so the result is exactly width
  // characters.
  if (s.size() >= w) return std::string(s.substr(0, w));
  return std::string(w - s.size(), ' ') + std::string(s);
}

std::string PadRight(std::string_view s, int width) {
  if (width < 0) width = 0;
  auto w = static_cast<std::size_t>(width);
  if (s.size() >= w) return std::string(s.substr(0, w));
  return std::string(s) + std::string(w - s.size(), ' ');
}

std::string RepeatChar(int count, char c) {
  if (count <= 0) return "";
  if (count > 255) count = 255;
  return std::string(static_cast<std::size_t>(count), c);
}

std::string FirstWords(int count, std::string_view s) {
  std::string out;
  std::size_t pos = 0;
  for (int w = 0; w < count; ++w) {
    // Each single blank ends a word, so a double blank yields an empty one: two words of "a  b"
    // are "a" and nothing, giving "a ".
    std::size_t sp = s.find(' ', pos);
    std::string_view word = s.substr(pos, sp == std::string_view::npos ? s.npos : sp - pos);
    if (w > 0) out += ' ';
    out += word;
    if (sp == std::string_view::npos) break;
    pos = sp + 1;
  }
  return out;
}

std::string LeftChars(std::string_view s, int count) {
  if (count <= 0) return "";
  return std::string(s.substr(0, static_cast<std::size_t>(count)));
}

std::string BoolText(bool b) {
  return b ? "True" : "False";
}

std::string IntText(long v) {
  return std::to_string(v);
}

std::int16_t IntValueHeld(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  // The sign tests below look at s[0], so the blanks must be gone first.
  s.remove_prefix(i);
  std::int16_t v = 0;
  if (ParseInt16(s, v)) return v;
  // Well formed but too large: a sign, then digits only.
  std::size_t d = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
  if (d >= s.size()) return 0;
  for (std::size_t k = d; k < s.size(); ++k) {
    if (s[k] < '0' || s[k] > '9') return 0;
  }
  // "40000" gives 32767 and "-40000" gives -32768, while "12x" has already returned 0.
  return s[0] == '-' ? std::int16_t{-32768} : std::int16_t{32767};
}

std::int16_t Sat16(long v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<std::int16_t>(v);
}

std::int16_t SatAdd16(long a, long b) {
  // The sum is formed in long before clamping: 32000 + 1000 is 33000, held at 32767.
  return Sat16(a + b);
}

}  // namespace lotrin
