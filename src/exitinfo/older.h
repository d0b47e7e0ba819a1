// Offsets that the three older EXITINFO forms (RemoteAccess 1.10, QuickBBS
// 2.75 and 2.76) share. Each name gives the field's own offset; the comment
// names its RemoteAccess 2.00 counterpart.
#pragma once

#include <cstddef>

namespace lotrin::older {

constexpr std::size_t kWord0 = 0;          // uint16 -> Word0
constexpr std::size_t kBlockA = 2;         // 168 bytes -> BlockA (RemoteAccess 1.10 only)
constexpr std::size_t kBlockB = 170;       // 71 bytes -> BlockB
constexpr std::size_t kText241 = 241;      // string[35] -> Text241 (QuickBBS: and Text507)
constexpr std::size_t kText277 = 277;      // string[25] -> Text277
constexpr std::size_t kCrcText303 = 303;   // string[15] -> its CRC in Crc624
constexpr std::size_t kText319 = 319;      // string[12] -> Text628
constexpr std::size_t kText332 = 332;      // string[12] -> Text644
constexpr std::size_t kText345 = 345;      // string[5] -> Text660
constexpr std::size_t kText351 = 351;      // string[8] -> Text666
constexpr std::size_t kAttr360 = 360;      // byte -> Attr675 (QuickBBS: and AttrCode1202)
constexpr std::size_t kFlagBytes = 361;    // 4 bytes -> FlagBytes
constexpr std::size_t kWord365 = 365;      // uint16 -> Long681
constexpr std::size_t kWord367 = 367;      // uint16 -> Long685
constexpr std::size_t kWord369 = 369;      // uint16 -> Word689
constexpr std::size_t kWord371 = 371;      // uint16 -> Long693
constexpr std::size_t kWord373 = 373;      // uint16 -> Word691
constexpr std::size_t kWord375 = 375;      // uint16 -> Long697
constexpr std::size_t kWord377 = 377;      // uint16 -> Long701
constexpr std::size_t kWord379 = 379;      // uint16 -> Long705
constexpr std::size_t kWord381 = 381;      // uint16 -> Long709
constexpr std::size_t kWord383 = 383;      // uint16 -> Long713
constexpr std::size_t kWord385 = 385;      // int16 (QuickBBS 2.75: uint16) -> Long717
constexpr std::size_t kElapsed = 387;      // int16 -> Elapsed
constexpr std::size_t kWord389 = 389;      // uint16 -> Word723
constexpr std::size_t kByte418 = 418;      // byte -> Byte1276
constexpr std::size_t kByte419 = 419;      // byte -> Byte1277
constexpr std::size_t kText420 = 420;      // string[5] -> Text1278
constexpr std::size_t kText426 = 426;      // string[8] -> Text1284
constexpr std::size_t kTmLimit = 435;      // int16 -> TmLimit
constexpr std::size_t kLong437 = 437;      // uint32 -> Long1295
constexpr std::size_t kUnmapped441 = 441;  // 4 bytes, no counterpart
constexpr std::size_t kWord445 = 445;      // uint16 -> Word1299
constexpr std::size_t kWord447 = 447;      // uint16 -> Word1301
constexpr std::size_t kWord449 = 449;      // uint16 -> Word1303
constexpr std::size_t kWord451 = 451;      // uint16 -> Word1305

}  // namespace lotrin::older
