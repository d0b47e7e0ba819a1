// ASCII letter case, for names and keywords that match without regard to it.
// Only A-Z and a-z have a case here: bytes past 127 (code page 437 or UTF-8)
// match only themselves.
#pragma once

#include <cstddef>
#include <string_view>

namespace lotrin {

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
