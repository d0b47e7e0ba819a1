// The EXITINFO.BBS record in the RemoteAccess 2.00 form: 2363 bytes, packed,
// little-endian. The door interprets only the fields named here; everything
// else is carried byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/fields.h"

namespace lotrin {

constexpr std::size_t kExitInfoSize = 2363;
using ExitInfoRa200 = Record<kExitInfoSize>;

namespace ra200 {
constexpr std::size_t kFlagBytes = 677;     // 4 bytes: flag sets A to D
constexpr std::size_t kElapsed = 721;       // int16: minutes used today
constexpr std::size_t kEventStatus = 1257;  // byte: 1 = active
constexpr std::size_t kEventTime = 1258;    // string[5] "HH:MM"
constexpr std::size_t kEventForced = 1266;  // byte: non-zero = forced
constexpr std::size_t kTmLimit = 1293;      // int16: time limit of this call
}  // namespace ra200

}  // namespace lotrin
