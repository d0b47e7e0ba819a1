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
// Field offsets. string[N] is a length byte and N characters; lists give the
// first element, the others follow at the stride named.
constexpr std::size_t kWord0 = 0;             // uint16
constexpr std::size_t kBlockA = 2;            // 168 bytes
constexpr std::size_t kBlockB = 170;          // 71 bytes
constexpr std::size_t kText241 = 241;         // string[35]
constexpr std::size_t kText277 = 277;         // string[25]
constexpr std::size_t kReserved303 = 303;     // 204 bytes
constexpr std::size_t kText507 = 507;         // string[35]
constexpr std::size_t kText543 = 543;         // string[80]
constexpr std::size_t kCrc624 = 624;          // uint32: CRC of an older form's text
constexpr std::size_t kText628 = 628;         // string[15]
constexpr std::size_t kText644 = 644;         // string[15]
constexpr std::size_t kText660 = 660;         // string[5]
constexpr std::size_t kText666 = 666;         // string[8]
constexpr std::size_t kAttr675 = 675;         // byte; bit 6 mirrored in kAttrCode1202
constexpr std::size_t kByte676 = 676;         // byte
constexpr std::size_t kFlagBytes = 677;       // 4 bytes: flag sets A to D
constexpr std::size_t kLong681 = 681;         // uint32
constexpr std::size_t kLong685 = 685;         // uint32
constexpr std::size_t kWord689 = 689;         // uint16
constexpr std::size_t kWord691 = 691;         // uint16
constexpr std::size_t kLong693 = 693;         // uint32
constexpr std::size_t kLong697 = 697;         // uint32
constexpr std::size_t kLong701 = 701;         // uint32
constexpr std::size_t kLong705 = 705;         // uint32
constexpr std::size_t kLong709 = 709;         // uint32
constexpr std::size_t kLong713 = 713;         // uint32
constexpr std::size_t kLong717 = 717;         // int32
constexpr std::size_t kElapsed = 721;         // int16: minutes used today
constexpr std::size_t kWord723 = 723;         // uint16
constexpr std::size_t kByte725 = 725;         // byte
constexpr std::size_t kWord726 = 726;         // uint16
constexpr std::size_t kWordList728 = 728;     // 25 x uint16
constexpr std::size_t kReserved778 = 778;     // 350 bytes
constexpr std::size_t kText1128 = 1128;       // string[8]
constexpr std::size_t kDate1137 = 1137;       // string[8]: MM-DD-YY (MM/DD/YY from QuickBBS 2.76)
constexpr std::size_t kText1146 = 1146;       // string[8]
constexpr std::size_t kByte1155 = 1155;       // byte
constexpr std::size_t kByte1156 = 1156;       // byte
constexpr std::size_t kByte1157 = 1157;       // byte
constexpr std::size_t kText1158 = 1158;       // string[35]
constexpr std::size_t kWord1194 = 1194;       // uint16
constexpr std::size_t kWord1196 = 1196;       // uint16
constexpr std::size_t kReserved1198 = 1198;   // 4 bytes
constexpr std::size_t kAttrCode1202 = 1202;   // byte: 1 or 2 (QuickBBS attribute bit 6)
constexpr std::size_t kReserved1203 = 1203;   // 54 bytes
constexpr std::size_t kEventBlock = 1257;     // 19 bytes: the BBS's next event
constexpr std::size_t kEventStatus = 1257;    // byte: 1 = active
constexpr std::size_t kEventTime = 1258;      // string[5] "HH:MM"
constexpr std::size_t kEventForced = 1266;    // byte: non-zero = forced
constexpr std::size_t kByte1276 = 1276;       // byte
constexpr std::size_t kByte1277 = 1277;       // byte
constexpr std::size_t kText1278 = 1278;       // string[5]
constexpr std::size_t kText1284 = 1284;       // string[8]
constexpr std::size_t kTmLimit = 1293;        // int16: time limit of this call
constexpr std::size_t kLong1295 = 1295;       // uint32
constexpr std::size_t kWord1299 = 1299;       // uint16
constexpr std::size_t kWord1301 = 1301;       // uint16
constexpr std::size_t kWord1303 = 1303;       // uint16
constexpr std::size_t kWord1305 = 1305;       // uint16
constexpr std::size_t kText1307 = 1307;       // string[5]
constexpr std::size_t kCrc1313 = 1313;        // uint32: CRC of a RemoteAccess 1.10 text
constexpr std::size_t kByte1317 = 1317;       // byte
constexpr std::size_t kWord1318 = 1318;       // uint16
constexpr std::size_t kTextList1320 = 1320;   // 50 x string[8], stride 9
constexpr std::size_t kTextListCount = 1770;  // byte
constexpr std::size_t kReserved1771 = 1771;   // 200 bytes
constexpr std::size_t kByte1971 = 1971;       // byte
constexpr std::size_t kByte1972 = 1972;       // byte
constexpr std::size_t kByte1973 = 1973;       // byte
constexpr std::size_t kTextGroup1974 = 1974;  // 5 x string[40], stride 41
constexpr std::size_t kByte2179 = 2179;       // byte
constexpr std::size_t kByte2180 = 2180;       // byte
constexpr std::size_t kByte2181 = 2181;       // byte
constexpr std::size_t kText2182 = 2182;       // string[80]
constexpr std::size_t kReserved2263 = 2263;   // 100 bytes, to the end
}  // namespace ra200

}  // namespace lotrin
