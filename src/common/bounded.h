// Bounded single-byte texts (code page 437). Storing a longer text keeps its
// first N characters; this is the one place that limit is enforced.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lotrin {

// The limit of a path: none, since Linux paths are not held to DOS's
// lengths.
inline constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);

template <std::size_t N>
class Bounded {
  static_assert((N >= 1 && N <= 255) || N == kNoLimit, "texts hold at most 255 characters");

 public:
  static constexpr std::size_t kCapacity = N;

  Bounded() = default;
  Bounded(std::string_view v) { Assign(v); }               // NOLINT: implicit by design
  Bounded(const char* v) { Assign(std::string_view(v)); }  // NOLINT
  Bounded(const std::string& v) { Assign(v); }             // NOLINT

  Bounded& operator=(std::string_view v) {
    Assign(v);
    return *this;
  }
  Bounded& operator=(const char* v) {
    Assign(std::string_view(v));
    return *this;
  }
  Bounded& operator=(const std::string& v) {
    Assign(v);
    return *this;
  }

  const std::string& str() const { return s_; }
  operator std::string_view() const { return s_; }  // NOLINT
  const char* c_str() const { return s_.c_str(); }
  std::size_t size() const { return s_.size(); }
  bool empty() const { return s_.empty(); }
  char operator[](std::size_t i) const { return s_[i]; }

  friend bool operator==(const Bounded& a, const Bounded& b) { return a.s_ == b.s_; }
  friend bool operator==(const Bounded& a, std::string_view b) { return a.s_ == b; }

 private:
  // A new string moved in rather than assign(), inside which GCC 12 and 13
  // see a restrict violation at -O2 (GCC bug 105651).
  void Assign(std::string_view v) { s_ = std::string(v.substr(0, N)); }
  std::string s_;
};

// A path: a text that reads like the bounded ones and is never cut.
using PathText = Bounded<kNoLimit>;

// A text cut to at most 255 characters, the limit of every text.
inline std::string Cut255(std::string s) {
  if (s.size() > 255) s.resize(255);
  return s;
}

}  // namespace lotrin
