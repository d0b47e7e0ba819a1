// Day numbers and date texts. A day number counts days since 1 January 1900
// (day 0, which doubles as "no date"); 0 to 65535 covers 1 January 1900 to
// 6 June 2079. Every fourth year is a leap year, 1900 excepted.
//
// Date text forms (month and day always two digits):
//   1 MM/DD/YY   2 MM/DD/YYYY   3 MM/YY   4 MM/YYYY   5 DD/MM/YY   6 DD/MM/YYYY
// Day 0 gives the form's blank text ("  /  /  " for form 1). Other form
// numbers are not used: they give an empty text and day 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lotrin {

std::string DaysToDateText(std::uint16_t days, std::uint8_t form);

// Reads the month, day and year by digit position, ignoring every character
// that is not a digit. Two-digit years: below 78 are 20xx, 78 to 999 are 19xx
// (so form 1 reads back exactly for 1978 to 2077). The result is kept to 16
// bits.
std::uint16_t DateTextToDays(std::string_view text, std::uint8_t form);

// The n-th digit of text (n from 1). With fewer than n digits the last
// character is returned, and the character 0 for an empty text.
char NthDigit(std::string_view text, int n);

}  // namespace lotrin
