// The EXITINFO.BBS record in the RemoteAccess 1.10 form: 1493 bytes, packed,
// little-endian, and its mappings to and from the RemoteAccess 2.00 record.
// Offsets up to 390 and from 418 to 452 are those all older forms share
// (older.h).
#pragma once

#include <cstddef>

#include "common/fields.h"
#include "exitinfo/older.h"
#include "exitinfo/ra200.h"

namespace lotrin {

constexpr std::size_t kExitInfoRa110Size = 1493;
using ExitInfoRa110 = Record<kExitInfoRa110Size>;

namespace ra110 {
constexpr std::size_t kByte391 = 391;         // byte -> Byte725
constexpr std::size_t kByte392 = 392;         // byte -> Byte676
constexpr std::size_t kByte393 = 393;         // byte -> Word726
constexpr std::size_t kUnmapped394 = 394;     // 5 bytes, no counterpart
constexpr std::size_t kEventBlock = 399;      // 19 bytes -> EventBlock
constexpr std::size_t kText453 = 453;         // string[5] -> Text1307
constexpr std::size_t kCrcText459 = 459;      // string[15] -> its CRC in Crc1313
constexpr std::size_t kByte475 = 475;         // byte -> Byte1317
constexpr std::size_t kWord476 = 476;         // uint16 -> Word1318
constexpr std::size_t kTextList478 = 478;     // 50 x string[8], stride 9 -> TextList1320
constexpr std::size_t kTextListCount = 928;   // byte -> TextListCount
constexpr std::size_t kText929 = 929;         // string[35] -> Text507
constexpr std::size_t kText965 = 965;         // string[80] -> Text543
constexpr std::size_t kText1046 = 1046;       // string[8] -> Text1128
constexpr std::size_t kByteList1055 = 1055;   // 25 bytes -> WordList728
constexpr std::size_t kDate1080 = 1080;       // string[8] -> Date1137
constexpr std::size_t kText1089 = 1089;       // string[8] -> Text1146
constexpr std::size_t kByte1098 = 1098;       // byte -> Byte1155
constexpr std::size_t kByte1099 = 1099;       // byte -> Word1194
constexpr std::size_t kByte1100 = 1100;       // byte -> Word1196
constexpr std::size_t kByte1101 = 1101;       // byte -> Byte1156
constexpr std::size_t kByte1102 = 1102;       // byte -> Byte1157
constexpr std::size_t kText1103 = 1103;       // string[35] -> Text1158
constexpr std::size_t kUnmapped1139 = 1139;   // 43 bytes, no counterpart
constexpr std::size_t kByte1182 = 1182;       // byte -> Byte1971
constexpr std::size_t kByte1183 = 1183;       // byte -> Byte1972
constexpr std::size_t kByte1184 = 1184;       // byte -> Byte1973
constexpr std::size_t kTextGroup1185 = 1185;  // 5 x string[40], stride 41 -> TextGroup1974
constexpr std::size_t kByte1390 = 1390;       // byte -> Byte2179
constexpr std::size_t kByte1391 = 1391;       // byte -> Byte2180
constexpr std::size_t kByte1392 = 1392;       // byte -> Byte2181
constexpr std::size_t kUnmapped1393 = 1393;   // 100 bytes, no counterpart
}  // namespace ra110

// A complete RemoteAccess 2.00 record: every field the older record supplies,
// zero everywhere else.
ExitInfoRa200 Ra110ToRa200(const ExitInfoRa110& old);

// The record to hand back to the BBS: saved (the record it wrote) with every
// field that has a counterpart taken from now.
ExitInfoRa110 Ra200ToRa110(const ExitInfoRa200& now, const ExitInfoRa110& saved);

}  // namespace lotrin
