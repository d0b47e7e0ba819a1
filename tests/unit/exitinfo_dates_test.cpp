// Day numbers, date texts and the text CRC of the EXITINFO conversions. The
// calendar is checked against the standard library's, the CRC against a
// bit-by-bit CRC-32.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "exitinfo/crc.h"
#include "exitinfo/dates.h"

namespace lotrin {
namespace {

using namespace std::chrono;

// Day number of a calendar date, from the standard library's calendar.
int DayOf(int y, unsigned m, unsigned d) {
  return static_cast<int>(
      (sys_days{year{y} / month{m} / day{d}} - sys_days{year{1900} / January / 1}).count());
}

// The date of a day number as month/day/four-digit-year text.
std::string OracleMdyyyy(int n) {
  const year_month_day ymd{sys_days{year{1900} / January / 1} + days{n}};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02u/%02u/%04d", static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()), static_cast<int>(ymd.year()));
  return buf;
}

TEST(DayNumbers, KnownDatesInEveryForm) {
  struct Case {
    int days;
    int form;
    const char* text;
  } cases[] = {
      {34691, 1, "12/25/94"}, {34691, 2, "12/25/1994"}, {34691, 3, "12/94"},
      {34691, 4, "12/1994"},  {34691, 5, "25/12/94"},   {34691, 6, "25/12/1994"},
      {36583, 1, "02/29/00"}, {36583, 2, "02/29/2000"}, {59, 1, "03/01/00"},
      {58, 1, "02/28/00"},    {1, 2, "01/02/1900"},     {30, 2, "01/31/1900"},
      {31, 2, "02/01/1900"},  {65535, 2, "06/06/2079"}, {28489, 1, "01/01/78"},
      {65013, 1, "12/31/77"}, {0, 1, "  /  /  "},       {0, 2, "  /  /    "},
      {0, 3, "  /  "},        {0, 4, "  /    "},        {0, 5, "  /  /  "},
      {0, 6, "  /  /    "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DaysToDateText(static_cast<std::uint16_t>(c.days), static_cast<std::uint8_t>(c.form)),
              c.text)
        << c.days << " form " << c.form;
  }
}

TEST(DayNumbers, ReadingTexts) {
  struct Case {
    const char* text;
    int form;
    int days;
  } cases[] = {
      {"12/25/94", 1, 34691},
      {"02/29/00", 1, 36583},
      {"03/01/00", 1, 36584},  // a 1900 text in two digits is read as 2000
      {"02/28/00", 1, 36582},
      {"01/01/78", 1, 28489},
      {"12/31/77", 1, 65013},
      {"12-25-94", 1, 34691},  // only the digits count
      {"1225 94", 1, 34691},
      {"25/12/94", 5, 34691},
      {"25/12/1994", 6, 34691},
      {"12/94", 3, DayOf(1994, 12, 1)},
      {"12/1994", 4, DayOf(1994, 12, 1)},
      {"01/31/1900", 2, 30},
      {"02/01/1900", 2, 31},
      {"12/25/9", 1, DayOf(1999, 12, 25)},  // a last digit stands in for the missing ones
      {"12/25/", 1, DayOf(2000, 12, 25)},   // "//" is no number: year 0
      {"06/06/2079", 2, 65535},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateTextToDays(c.text, static_cast<std::uint8_t>(c.form)), c.days)
        << c.text << " form " << c.form;
  }
}

TEST(DayNumbers, WholeRangeAgainstTheCalendar) {
  for (int n = 1; n <= 65535; ++n) {
    const auto d = static_cast<std::uint16_t>(n);
    const std::string full = OracleMdyyyy(n);
    ASSERT_EQ(DaysToDateText(d, 2), full) << n;
    ASSERT_EQ(DaysToDateText(d, 1), full.substr(0, 6) + full.substr(8)) << n;
    ASSERT_EQ(DaysToDateText(d, 6), full.substr(3, 3) + full.substr(0, 3) + full.substr(6)) << n;
    ASSERT_EQ(DateTextToDays(DaysToDateText(d, 2), 2), n) << n;
    ASSERT_EQ(DateTextToDays(DaysToDateText(d, 6), 6), n) << n;
    const bool inWindow = n >= DayOf(1978, 1, 1) && n <= DayOf(2077, 12, 31);
    if (inWindow) {
      ASSERT_EQ(DateTextToDays(DaysToDateText(d, 1), 1), n) << n;
      ASSERT_EQ(DateTextToDays(DaysToDateText(d, 5), 5), n) << n;
    }
  }
}

TEST(DayNumbers, DigitPicking) {
  EXPECT_EQ(NthDigit("a1b2", 1), '1');
  EXPECT_EQ(NthDigit("a1b2", 2), '2');
  EXPECT_EQ(NthDigit("12", 3), '2');
  EXPECT_EQ(NthDigit("1/", 2), '/');
  EXPECT_EQ(NthDigit("", 1), '\0');
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"07", 7}, {" 7", 7},        {"7 ", 0},    {"", 0},
               {"  ", 0}, {"/1", 0},        {"-5", -5},   {"+3", 3},
               {"-", 0},  {"32767", 32767}, {"32768", 0}, {"-32768", -32768}};
  for (const Case& c : cases) EXPECT_EQ(IntValue(c.text), c.value) << '"' << c.text << '"';
}

// CRC-32 one bit at a time, without a final inversion.
std::uint32_t BitwiseCrc(const std::vector<std::uint8_t>& data, std::uint32_t r) {
  for (std::uint8_t b : data) {
    r ^= b;
    for (int i = 0; i < 8; ++i) r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
  }
  return r;
}

TEST(TextCrc, KnownValuesAndChaining) {
  EXPECT_EQ(Crc32("abc", 3, 0xFFFFFFFFu), 0xCADBBE3Du);
  EXPECT_EQ(Crc32("", 0, 0xFFFFFFFFu), 0xFFFFFFFFu);
  EXPECT_EQ(Crc32("123456789", 9, 0xFFFFFFFFu), ~0xCBF43926u);
  EXPECT_EQ(Crc32("c", 1, Crc32("ab", 2, 0xFFFFFFFFu)), 0xCADBBE3Du);
  std::mt19937 gen(7);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::uint8_t> data(gen() % 40);
    for (auto& b : data) b = static_cast<std::uint8_t>(gen());
    const auto initial = static_cast<std::uint32_t>(gen());  // 32 bits
    ASSERT_EQ(Crc32(data.data(), data.size(), initial), BitwiseCrc(data, initial));
  }
}

}  // namespace
}  // namespace lotrin
