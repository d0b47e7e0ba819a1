// The 32-bit CRC that the RemoteAccess 2.00 record keeps in place of two
// 15-character texts of the older EXITINFO forms.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lotrin {

// The reflected CRC-32 of IEEE 802.3 and ZIP (polynomial EDB88320 in reflected
// form) over count bytes of buffer, starting from initial, one byte per step.
// No final inversion: from FFFFFFFF the result is the complement of the
// usual check value.
std::uint32_t Crc32(const void* buffer, std::size_t count, std::uint32_t initial);

}  // namespace lotrin
