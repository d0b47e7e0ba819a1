// The field mappings between an older EXITINFO form and the RemoteAccess 2.00
// record, as rows of data, and the two passes that apply them. Used by the
// form files only.
//
// Forward writes into a record that starts all zero. Back starts from the
// record the BBS wrote (saved at start-up) and overwrites only what has a
// counterpart, so everything the RemoteAccess 2.00 form cannot hold comes back
// as it was. A text is written back only when it differs from what the older
// field holds (after cutting it to the older capacity): an unchanged text
// keeps the saved bytes, length byte included, even where that length byte
// exceeded the capacity and the forward pass had to cut it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "common/fields.h"
#include "exitinfo/crc.h"
#include "exitinfo/older.h"
#include "exitinfo/ra200.h"

namespace lotrin::rows {

enum class Rule : std::uint8_t {
  kCopy,        // the same bytes, the same width
  kText,        // string[oldWidth] <-> string[nowWidth], cut to the destination
  kZeroExtend,  // forward: widened with zero bytes; back: the low part
  kSignExtend,  // forward: widened with the sign; back: the low part
  kCrc,         // forward: CRC-32 of the older text; back: nothing
};

enum Way : std::uint8_t { kForward = 1, kBack = 2, kBoth = 3 };

struct Row {
  std::uint16_t old;  // offset in the older record
  std::uint16_t now;  // offset in the RemoteAccess 2.00 record
  Rule rule;
  std::uint8_t oldWidth;  // bytes, or a text's capacity
  std::uint8_t nowWidth;
  std::uint8_t way = kBoth;
  std::uint8_t count = 1;  // elements of a list, at the strides below
  std::uint8_t oldStride = 0;
  std::uint8_t nowStride = 0;
};

constexpr Row Copy(std::size_t old, std::size_t now, std::size_t width) {
  return {static_cast<std::uint16_t>(old), static_cast<std::uint16_t>(now), Rule::kCopy,
          static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width)};
}
constexpr Row Text(std::size_t old, std::size_t now, std::size_t oldCap, std::size_t nowCap) {
  return {static_cast<std::uint16_t>(old), static_cast<std::uint16_t>(now), Rule::kText,
          static_cast<std::uint8_t>(oldCap), static_cast<std::uint8_t>(nowCap)};
}
constexpr Row Text(std::size_t old, std::size_t now, std::size_t cap) {
  return Text(old, now, cap, cap);
}
constexpr Row Widen(std::size_t old, std::size_t now, std::size_t oldWidth, std::size_t nowWidth) {
  return {static_cast<std::uint16_t>(old), static_cast<std::uint16_t>(now), Rule::kZeroExtend,
          static_cast<std::uint8_t>(oldWidth), static_cast<std::uint8_t>(nowWidth)};
}
constexpr Row SignWiden(std::size_t old, std::size_t now) {
  return {static_cast<std::uint16_t>(old), static_cast<std::uint16_t>(now), Rule::kSignExtend, 2,
          4};
}
constexpr Row Crc(std::size_t old, std::size_t now, std::size_t cap) {
  return {static_cast<std::uint16_t>(old),
          static_cast<std::uint16_t>(now),
          Rule::kCrc,
          static_cast<std::uint8_t>(cap),
          4,
          kForward};
}
constexpr Row ForwardOnly(Row r) {
  r.way = kForward;
  return r;
}
constexpr Row List(Row r, std::size_t count, std::size_t oldStride, std::size_t nowStride) {
  r.count = static_cast<std::uint8_t>(count);
  r.oldStride = static_cast<std::uint8_t>(oldStride);
  r.nowStride = static_cast<std::uint8_t>(nowStride);
  return r;
}

// The rows all three older forms share (offset 385 differs between them and
// is in each form's own table).
inline constexpr Row kShared[] = {
    Copy(older::kWord0, ra200::kWord0, 2),          Copy(older::kBlockB, ra200::kBlockB, 71),
    Text(older::kText277, ra200::kText277, 25),     Crc(older::kCrcText303, ra200::kCrc624, 15),
    Text(older::kText319, ra200::kText628, 12, 15), Text(older::kText332, ra200::kText644, 12, 15),
    Text(older::kText345, ra200::kText660, 5),      Text(older::kText351, ra200::kText666, 8),
    Copy(older::kAttr360, ra200::kAttr675, 1),      Copy(older::kFlagBytes, ra200::kFlagBytes, 4),
    Widen(older::kWord365, ra200::kLong681, 2, 4),  Widen(older::kWord367, ra200::kLong685, 2, 4),
    Copy(older::kWord369, ra200::kWord689, 2),      Widen(older::kWord371, ra200::kLong693, 2, 4),
    Copy(older::kWord373, ra200::kWord691, 2),      Widen(older::kWord375, ra200::kLong697, 2, 4),
    Widen(older::kWord377, ra200::kLong701, 2, 4),  Widen(older::kWord379, ra200::kLong705, 2, 4),
    Widen(older::kWord381, ra200::kLong709, 2, 4),  Widen(older::kWord383, ra200::kLong713, 2, 4),
    Copy(older::kElapsed, ra200::kElapsed, 2),      Copy(older::kWord389, ra200::kWord723, 2),
    Copy(older::kByte418, ra200::kByte1276, 1),     Copy(older::kByte419, ra200::kByte1277, 1),
    Text(older::kText420, ra200::kText1278, 5),     Text(older::kText426, ra200::kText1284, 8),
    Copy(older::kTmLimit, ra200::kTmLimit, 2),      Copy(older::kLong437, ra200::kLong1295, 4),
    Copy(older::kWord445, ra200::kWord1299, 2),     Copy(older::kWord447, ra200::kWord1301, 2),
    Copy(older::kWord449, ra200::kWord1303, 2),     Copy(older::kWord451, ra200::kWord1305, 2),
};

template <std::size_t N>
void ForwardRows(std::span<const Row> table, const Record<N>& old, ExitInfoRa200& now) {
  for (const Row& r : table) {
    if (!(r.way & kForward)) continue;
    for (std::size_t k = 0; k < r.count; ++k) {
      const std::size_t o = r.old + k * r.oldStride;
      const std::size_t n = r.now + k * r.nowStride;
      switch (r.rule) {
        case Rule::kCopy:
          for (std::size_t i = 0; i < r.oldWidth; ++i) now.SetU8(n + i, old.U8(o + i));
          break;
        case Rule::kText: now.SetStr(n, r.nowWidth, old.Str(o, r.oldWidth)); break;
        case Rule::kZeroExtend:
        case Rule::kSignExtend: {
          const bool negative =
              r.rule == Rule::kSignExtend && (old.U8(o + r.oldWidth - 1) & 0x80) != 0;
          for (std::size_t i = 0; i < r.nowWidth; ++i) {
            now.SetU8(n + i, i < r.oldWidth ? old.U8(o + i) : negative ? 0xFF : 0x00);
          }
          break;
        }
        case Rule::kCrc: {
          const std::string text = old.Str(o, r.oldWidth);
          now.SetU32(n, Crc32(text.data(), text.size(), 0xFFFFFFFFu));
          break;
        }
      }
    }
  }
}

// out starts as a copy of saved.
template <std::size_t N>
void BackRows(std::span<const Row> table, const ExitInfoRa200& now, const Record<N>& saved,
              Record<N>& out) {
  for (const Row& r : table) {
    if (!(r.way & kBack)) continue;
    for (std::size_t k = 0; k < r.count; ++k) {
      const std::size_t o = r.old + k * r.oldStride;
      const std::size_t n = r.now + k * r.nowStride;
      switch (r.rule) {
        case Rule::kCopy:
        case Rule::kZeroExtend:
        case Rule::kSignExtend:
          // The same bytes, or the low part of a wider little-endian value.
          for (std::size_t i = 0; i < r.oldWidth; ++i) out.SetU8(o + i, now.U8(n + i));
          break;
        case Rule::kText: {
          std::string text = now.Str(n, r.nowWidth);
          if (text.size() > r.oldWidth) text.resize(r.oldWidth);
          if (text != saved.Str(o, r.oldWidth)) out.SetStr(o, r.oldWidth, text);
          break;
        }
        case Rule::kCrc: break;
      }
    }
  }
}

}  // namespace lotrin::rows
