/*
 * Converts the RemoteAccess 1.10 record to the 2.00 form and back entirely through row tables,
 * with no steps by hand. Both directions apply the shared table and then this form's own; forward
 * fills a zeroed record, while back overwrites a copy of the saved one.
 */
#include "exitinfo/ra110.h"

#include "exitinfo/rows.h"

namespace lotrin {
namespace {

using namespace rows;

// Lists step both offsets per element: byte 24 of the list at 1055 is read at 1079 and lands at
// 776, as its target elements are two bytes wide. Going back, a widened field returns its low byte
// only. The checksum row has no way back, so its text stays as saved. Text507 has its own source
// at 929 here, so the row for 241 can run both ways.
constexpr Row kRa110Rows[] = {
    Copy(older::kBlockA, ra200::kBlockA, 168),
    Text(older::kText241, ra200::kText241, 35),
    SignWiden(older::kWord385, ra200::kLong717),
    Copy(ra110::kByte391, ra200::kByte725, 1),
    Copy(ra110::kByte392, ra200::kByte676, 1),
    Widen(ra110::kByte393, ra200::kWord726, 1, 2),
    Copy(ra110::kEventBlock, ra200::kEventBlock, 19),
    Text(ra110::kText453, ra200::kText1307, 5),
    Crc(ra110::kCrcText459, ra200::kCrc1313, 15),
    Copy(ra110::kByte475, ra200::kByte1317, 1),
    Copy(ra110::kWord476, ra200::kWord1318, 2),
    List(Text(ra110::kTextList478, ra200::kTextList1320, 8), 50, 9, 9),
    Copy(ra110::kTextListCount, ra200::kTextListCount, 1),
    Text(ra110::kText929, ra200::kText507, 35),
    Text(ra110::kText965, ra200::kText543, 80),
    Text(ra110::kText1046, ra200::kText1128, 8),
    List(Widen(ra110::kByteList1055, ra200::kWordList728, 1, 2), 25, 1, 2),
    Text(ra110::kDate1080, ra200::kDate1137, 8),
    Text(ra110::kText1089, ra200::kText1146, 8),
    Copy(ra110::kByte1098, ra200::kByte1155, 1),
    Widen(ra110::kByte1099, ra200::kWord1194, 1, 2),
    Widen(ra110::kByte1100, ra200::kWord1196, 1, 2),
    Copy(ra110::kByte1101, ra200::kByte1156, 1),
    Copy(ra110::kByte1102, ra200::kByte1157, 1),
    Text(ra110::kText1103, ra200::kText1158, 35),
    Copy(ra110::kByte1182, ra200::kByte1971, 1),
    Copy(ra110::kByte1183, ra200::kByte1972, 1),
    Copy(ra110::kByte1184, ra200::kByte1973, 1),
    List(Text(ra110::kTextGroup1185, ra200::kTextGroup1974, 40), 5, 41, 41),
    Copy(ra110::kByte1390, ra200::kByte2179, 1),
    Copy(ra110::kByte1391, ra200::kByte2180, 1),
    Copy(ra110::kByte1392, ra200::kByte2181, 1),
};

}  // namespace

ExitInfoRa200 Ra110ToRa200(const ExitInfoRa110& old) {
  ExitInfoRa200 now{};
  ForwardRows(kShared, old, now);
  ForwardRows(kRa110Rows, old, now);
  return now;
}

// BackRows needs saved as well as out, since it compares each text with the saved one before
// writing.
ExitInfoRa110 Ra200ToRa110(const ExitInfoRa200& now, const ExitInfoRa110& saved) {
  ExitInfoRa110 out = saved;
  BackRows(kShared, now, saved, out);
  BackRows(kRa110Rows, now, saved, out);
  return out;
}

}  // namespace lotrin
