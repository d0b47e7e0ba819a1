// Little-endian field access at a byte offset of a fixed-size record, and
// length-prefixed string[N] fields. Offsets past the record are a program
// fault: they say which field broke on standard error and abort.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace lotrin {

template <std::size_t Size>
struct Record {
  std::array<std::uint8_t, Size> bytes{};

  static constexpr std::size_t kSize = Size;

  std::uint8_t U8(std::size_t off) const { return bytes[Check(off, 1)]; }
  void SetU8(std::size_t off, std::uint8_t v) { bytes[Check(off, 1)] = v; }

  std::uint16_t U16(std::size_t off) const {
    Check(off, 2);
    return static_cast<std::uint16_t>(bytes[off] | (bytes[off + 1] << 8));
  }
  std::int16_t I16(std::size_t off) const { return static_cast<std::int16_t>(U16(off)); }
  void SetU16(std::size_t off, std::uint16_t v) {
    Check(off, 2);
    bytes[off] = static_cast<std::uint8_t>(v & 0xFF);
    bytes[off + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  void SetI16(std::size_t off, std::int16_t v) { SetU16(off, static_cast<std::uint16_t>(v)); }

  std::uint32_t U32(std::size_t off) const {
    Check(off, 4);
    return static_cast<std::uint32_t>(bytes[off]) |
           (static_cast<std::uint32_t>(bytes[off + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[off + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes[off + 3]) << 24);
  }
  void SetU32(std::size_t off, std::uint32_t v) {
    Check(off, 4);
    for (std::size_t i = 0; i < 4; ++i) bytes[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }

  // string[cap] at off: one length byte, then cap character bytes. A length
  // byte above the capacity is read as the capacity.
  std::string Str(std::size_t off, std::size_t cap) const {
    Check(off, cap + 1);
    std::size_t n = bytes[off];
    if (n > cap) n = cap;
    return std::string(reinterpret_cast<const char*>(&bytes[off + 1]), n);
  }
  void SetStr(std::size_t off, std::size_t cap, std::string_view v) {
    Check(off, cap + 1);
    if (v.size() > cap) v = v.substr(0, cap);
    bytes[off] = static_cast<std::uint8_t>(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) bytes[off + 1 + i] = static_cast<std::uint8_t>(v[i]);
  }

 private:
  static std::size_t Check(std::size_t off, std::size_t width) {
    if (off > Size || width > Size - off) {
      std::fprintf(stderr, "record field out of range: offset %zu, width %zu, record size %zu\n",
                   off, width, Size);
      std::abort();
    }
    return off;
  }
};

}  // namespace lotrin
