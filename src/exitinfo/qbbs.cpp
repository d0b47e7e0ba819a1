/*
 * Converts the two QuickBBS exit records to the RemoteAccess 2.00 record and back. Tables of rows
 * move most fields: the shared rows, those both QuickBBS forms add, and the few where the forms
 * differ. The attribute bit and the date fit no row rule, so code handles them after the rows have
 * run. The way back starts from the saved record, so bytes without a counterpart survive.
 */
#include "exitinfo/qbbs.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "common/numbers.h"
#include "common/text.h"
#include "exitinfo/dates.h"
#include "exitinfo/rows.h"

namespace lotrin {
namespace {

using namespace rows;

// Rows both QuickBBS forms have besides the shared ones.
constexpr Row kQbbsRows[] = {
    ForwardOnly(Text(older::kText241, ra200::kText241, 35)),
    Text(older::kText241, ra200::kText507, 35),
    Copy(qbbs::kByte453, ra200::kByte1317, 1),
    Copy(qbbs::kTextListCount, ra200::kTextListCount, 1),
    List(Text(qbbs::kTextList455, ra200::kTextList1320, 8), 21, 9, 9),
};

// The word at 385 is unsigned here but signed in the 2.76 table: bytes FF FF become 65535 through
// this row and -1 through the other. Both take the low two bytes back.
constexpr Row kQbbs275Rows[] = {
    Widen(older::kWord385, ra200::kLong717, 2, 4),
};

// Text2182 holds 80 characters and the older field 48, so a longer text is cut on the way back,
// and a change past character 48 does not reach the BBS.
constexpr Row kQbbs276Rows[] = {
    SignWiden(older::kWord385, ra200::kLong717),
    Copy(qbbs::kByte650, ra200::kByte1971, 1),
    Text(qbbs::kText651, ra200::kText2182, 48, 80),
};

constexpr std::uint8_t kAttrBit = 0x40;
constexpr std::uint8_t kDateForm = 1;  // MM/DD/YY

template <std::size_t N>
void ForwardAttr(const Record<N>& old, ExitInfoRa200& now) {
  now.SetU8(ra200::kAttrCode1202, (old.U8(older::kAttr360) & kAttrBit) ? 2 : 1);
}

// After the attribute byte has been copied from Attr675.
template <std::size_t N>
void BackAttr(const ExitInfoRa200& now, Record<N>& out) {
  const std::uint8_t attr = out.U8(older::kAttr360);
  // The code overrides the bit 6 just copied: attribute 0x41 with code 1 becomes 0x01. Any other
  // code leaves the copied bit alone.
  switch (now.U8(ra200::kAttrCode1202)) {
    case 1: out.SetU8(older::kAttr360, static_cast<std::uint8_t>(attr & ~kAttrBit)); break;
    case 2: out.SetU8(older::kAttr360, static_cast<std::uint8_t>(attr | kAttrBit)); break;
    default: break;
  }
}

// The rows both QuickBBS forms share, then the form's own, then the
// attribute: one way forward and one back.
template <std::size_t N>
ExitInfoRa200 QbbsForward(const Record<N>& old, std::span<const Row> formRows) {
  ExitInfoRa200 now{};
  ForwardRows(kShared, old, now);
  ForwardRows(kQbbsRows, old, now);
  ForwardRows(formRows, old, now);
  ForwardAttr(old, now);
  return now;
}

template <std::size_t N>
Record<N> QbbsBack(const ExitInfoRa200& now, const Record<N>& saved,
                   std::span<const Row> formRows) {
  Record<N> out = saved;
  BackRows(kShared, now, saved, out);
  BackRows(kQbbsRows, now, saved, out);
  BackRows(formRows, now, saved, out);
  BackAttr(now, out);
  return out;
}

// MM-DD-YY of an MS-DOS packed date and time; the time of day is dropped.
std::string PackedDateText(std::uint32_t packed) {
  // A high word of 0x5A6F splits into 45, 3 and 15, giving "03-15-25".
  const unsigned date = packed >> 16;
  const unsigned year = 1980 + (date >> 9);
  const auto month = static_cast<int>((date >> 5) & 0x0F), day = static_cast<int>(date & 0x1F);
  return TwoDigits(month) + "-" + TwoDigits(day) + "-" + std::to_string(year).substr(2, 2);
}

// Gives an empty piece when the text ends before pos, where substr alone would throw.
std::string_view Mid(std::string_view s, std::size_t pos, std::size_t n) {
  return pos < s.size() ? s.substr(pos, n) : std::string_view{};
}

// MM-DD-YY (any separators) packed with time 00:00:00; each part 0 when it is
// not a number, every part kept to its bits.
std::uint32_t PackDateText(std::string_view text) {
  const int month = IntValue(Mid(text, 0, 2));
  const int day = IntValue(Mid(text, 3, 2));
  const int yy = IntValue(Mid(text, 6, 2));
  // The pivot keeps year - 1980 within 0 to 99, which fits its seven bits; "85" is 1985 and "25"
  // is 2025.
  const int year = yy < 80 ? 2000 + yy : 1900 + yy;
  const auto date = static_cast<std::uint32_t>((((year - 1980) & 0x7F) << 9) |
                                               ((month & 0x0F) << 5) | (day & 0x1F));
  return date << 16;
}

}  // namespace

ExitInfoRa200 Qbbs275ToRa200(const ExitInfoQbbs275& old) {
  ExitInfoRa200 now = QbbsForward(old, kQbbs275Rows);
  now.SetStr(ra200::kDate1137, 8, PackedDateText(old.U32(qbbs::kDate395)));
  return now;
}

ExitInfoRa200 Qbbs276ToRa200(const ExitInfoQbbs276& old) {
  ExitInfoRa200 now = QbbsForward(old, kQbbs276Rows);
  now.SetStr(ra200::kDate1137, 8, DaysToDateText(old.U16(qbbs::kDate395), kDateForm));
  return now;
}

ExitInfoQbbs275 Ra200ToQbbs275(const ExitInfoRa200& now, const ExitInfoQbbs275& saved) {
  ExitInfoQbbs275 out = QbbsBack(now, saved, kQbbs275Rows);
  const std::string date = now.Str(ra200::kDate1137, 8);
  // Comparing texts keeps the saved time of day, and also a year such as 2085, which would read
  // back from "85" as 1985.
  if (date != PackedDateText(saved.U32(qbbs::kDate395))) {
    out.SetU32(qbbs::kDate395, PackDateText(date));
  }
  return out;
}

ExitInfoQbbs276 Ra200ToQbbs276(const ExitInfoRa200& now, const ExitInfoQbbs276& saved) {
  ExitInfoQbbs276 out = QbbsBack(now, saved, kQbbs276Rows);
  const std::string date = now.Str(ra200::kDate1137, 8);
  if (date != DaysToDateText(saved.U16(qbbs::kDate395), kDateForm)) {
    const bool blank = date == DaysToDateText(0, kDateForm);
    // The blank text has no digits to read, so it maps straight to day 0. Writing 32 bits also
    // clears the high word.
    out.SetU32(qbbs::kDate395, blank ? 0 : DateTextToDays(date, kDateForm));
  }
  return out;
}

}  // namespace lotrin
