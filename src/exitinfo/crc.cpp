#include "exitinfo/crc.h"

#include <array>

namespace lotrin {
namespace {

// The 256-entry table held as two tables of 16-bit halves, all low halves
// first, then all high halves; the register is two halves as well.
struct CrcTable {
  std::array<std::uint16_t, 256> lo{};
  std::array<std::uint16_t, 256> hi{};
};

constexpr CrcTable MakeTable() {
  CrcTable t;
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t r = i;
    for (int bit = 0; bit < 8; ++bit) r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
    t.lo[i] = static_cast<std::uint16_t>(r & 0xFFFF);
    t.hi[i] = static_cast<std::uint16_t>(r >> 16);
  }
  return t;
}

constexpr CrcTable kTable = MakeTable();

}  // namespace

std::uint32_t Crc32(const void* buffer, std::size_t count, std::uint32_t initial) {
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  std::uint16_t lo = static_cast<std::uint16_t>(initial & 0xFFFF);
  std::uint16_t hi = static_cast<std::uint16_t>(initial >> 16);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t index = static_cast<std::uint8_t>((lo & 0xFF) ^ p[i]);
    // register >> 8: the low byte of hi moves into the high byte of lo.
    const std::uint16_t shiftedLo = static_cast<std::uint16_t>((lo >> 8) | ((hi & 0xFF) << 8));
    const std::uint16_t shiftedHi = static_cast<std::uint16_t>(hi >> 8);
    lo = static_cast<std::uint16_t>(shiftedLo ^ kTable.lo[index]);
    hi = static_cast<std::uint16_t>(shiftedHi ^ kTable.hi[index]);
  }
  return (static_cast<std::uint32_t>(hi) << 16) | lo;
}

}  // namespace lotrin
