#include "exitinfo/dates.h"

#include <cstddef>

#include "common/numbers.h"
#include "common/text.h"

namespace lotrin {
namespace {

struct Ymd {
  int year;
  int month;
  int day;
};

// Day 59 is 1 March 1900; from there c counts quarter days, 1461 to a year, and 153 is the length
// of five months from March. For 36524: c = 145863, y = 99, t = 1532, m = 10, day 1. Months 10 and
// 11 are January and February of the next year, so this is 1 January 2000.
Ymd DayToYmd(std::uint16_t n) {
  if (n <= 58) return n <= 30 ? Ymd{1900, 1, n + 1} : Ymd{1900, 2, n - 30};
  const std::int32_t c = 4 * static_cast<std::int32_t>(n) - 233;
  const std::int32_t y = c / 1461;
  const std::int32_t t = 5 * ((c % 1461) / 4) + 2;
  const std::int32_t m = t / 153;
  const int day = static_cast<int>((t % 153) / 5 + 1);
  const int year = static_cast<int>(1900 + y);
  if (m < 10) return Ymd{year, static_cast<int>(m + 3), day};
  return Ymd{year + 1, static_cast<int>(m - 9), day};
}

// The number in the digits at positions first..last of text.
int DigitsValue(std::string_view text, int first, int last) {
  std::string part;
  for (int n = first; n <= last; ++n) part += NthDigit(text, n);
  return IntValue(part);
}

}  // namespace

std::string DaysToDateText(std::uint16_t days, std::uint8_t form) {
  static constexpr std::string_view kBlank[] = {"",        "  /  /  ", "  /  /    ", "  /  ",
                                                "  /    ", "  /  /  ", "  /  /    "};
  // Has to precede the use of form as an index into kBlank, whose entry 0 only fills the place.
  if (form < 1 || form > 6) return "";
  if (days == 0) return std::string(kBlank[form]);
  const Ymd d = DayToYmd(days);
  const std::string mm = TwoDigits(d.month);
  const std::string dd = TwoDigits(d.day);
  const std::string yy = TwoDigits(d.year % 100);
  const std::string yyyy = std::to_string(d.year);
  switch (form) {
    case 1: return mm + "/" + dd + "/" + yy;
    case 2: return mm + "/" + dd + "/" + yyyy;
    case 3: return mm + "/" + yy;
    case 4: return mm + "/" + yyyy;
    case 5: return dd + "/" + mm + "/" + yy;
    default: return dd + "/" + mm + "/" + yyyy;
  }
}

std::uint16_t DateTextToDays(std::string_view text, std::uint8_t form) {
  if (form < 1 || form > 6) return 0;
  const bool dayFirst = form >= 5;
  const bool noDay = form == 3 || form == 4;
  const int month = dayFirst ? DigitsValue(text, 3, 4) : DigitsValue(text, 1, 2);
  // Forms 3 and 4 carry no day, so they read back as the first of the month.
  const int day = noDay ? 1 : dayFirst ? DigitsValue(text, 1, 2) : DigitsValue(text, 3, 4);
  int year = 0;
  switch (form) {
    case 1:
    case 5: year = DigitsValue(text, 5, 6); break;
    case 2:
    case 6: year = DigitsValue(text, 5, 8); break;
    case 3: year = DigitsValue(text, 3, 4); break;
    default: year = DigitsValue(text, 3, 6); break;
  }
  if (year < 78) {
    year += 2000;
  } else if (year <= 999) {
    year += 1900;
  }
  if (year == 1900 && month <= 2) {
    return static_cast<std::uint16_t>(month == 1 ? day - 1 : day + 30);
  }
  // March becomes month 0 and February month 11 of the year before, the reverse of DayToYmd. 1
  // January 2000: m = 10, y = 1999, 36159 + 306 + 1 + 58 = 36524. The day is not checked: 30
  // February 1999 counts as 2 March.
  std::int32_t m = month > 2 ? month - 3 : month + 9;
  std::int32_t y = month > 2 ? year : year - 1;
  const std::int32_t days = ((y - 1900) * 1461) / 4 + (153 * m + 2) / 5 + day + 58;
  return static_cast<std::uint16_t>(days);
}

char NthDigit(std::string_view text, int n) {
  if (text.empty()) return '\0';
  int seen = 0;
  for (char c : text) {
    // The count moves only on a digit, as && stops before ++seen on other characters.
    if (c >= '0' && c <= '9' && ++seen == n) return c;
  }
  return text.back();
}

}  // namespace lotrin
