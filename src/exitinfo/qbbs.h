// The EXITINFO.BBS records of QuickBBS 2.75 (644 bytes) and QuickBBS 2.76
// (702 bytes: the 2.75 record and 58 bytes more), packed, little-endian, and
// their mappings to and from the RemoteAccess 2.00 record. Offsets up to 390
// and from 418 to 452 are those all older forms share (older.h).
#pragma once

#include <cstddef>

#include "common/fields.h"
#include "exitinfo/older.h"
#include "exitinfo/ra200.h"

namespace lotrin {

constexpr std::size_t kExitInfoQbbs275Size = 644;
constexpr std::size_t kExitInfoQbbs276Size = 702;
using ExitInfoQbbs275 = Record<kExitInfoQbbs275Size>;
using ExitInfoQbbs276 = Record<kExitInfoQbbs276Size>;

namespace qbbs {
constexpr std::size_t kUnmapped391 = 391;  // 4 bytes, no counterpart
// uint32 -> Date1137. QuickBBS 2.75: an MS-DOS packed date and time (low
// word the time, high word day in bits 0-4, month in 5-8, year - 1980 in
// 9-15). QuickBBS 2.76: a day number in the low word.
constexpr std::size_t kDate395 = 395;
constexpr std::size_t kUnmapped399 = 399;    // 19 bytes, no counterpart (EventBlock stays zero)
constexpr std::size_t kByte453 = 453;        // byte -> Byte1317
constexpr std::size_t kTextListCount = 454;  // byte -> TextListCount
constexpr std::size_t kTextList455 = 455;    // 21 x string[8], stride 9 -> TextList1320 1 to 21
// QuickBBS 2.76 only:
constexpr std::size_t kUnmapped644 = 644;  // 6 bytes, no counterpart
constexpr std::size_t kByte650 = 650;      // byte -> Byte1971
constexpr std::size_t kText651 = 651;      // string[48] -> Text2182
constexpr std::size_t kUnmapped700 = 700;  // 2 bytes, no counterpart
}  // namespace qbbs

// A complete RemoteAccess 2.00 record: every field the older record supplies,
// zero everywhere else. The text at 241 goes to both Text241 and Text507;
// AttrCode1202 is 2 when bit 6 of the attribute byte is set, else 1.
ExitInfoRa200 Qbbs275ToRa200(const ExitInfoQbbs275& old);
ExitInfoRa200 Qbbs276ToRa200(const ExitInfoQbbs276& old);

// The record to hand back to the BBS: saved (the record it wrote) with every
// field that has a counterpart taken from now; the text at 241 from Text507.
// The date at 395 is converted back only when Date1137 no longer holds the
// text made from the saved date, so an unchanged record comes back with its
// date and time exactly as written. A changed QuickBBS 2.75 date is stored
// with time 00:00:00 and two-digit years 00-79 read as 2000-2079; a changed
// QuickBBS 2.76 date as a day number (years 78-99 as 19xx, 00-77 as 20xx,
// the blank text as day 0), high word zero.
ExitInfoQbbs275 Ra200ToQbbs275(const ExitInfoRa200& now, const ExitInfoQbbs275& saved);
ExitInfoQbbs276 Ra200ToQbbs276(const ExitInfoRa200& now, const ExitInfoQbbs276& saved);

}  // namespace lotrin
