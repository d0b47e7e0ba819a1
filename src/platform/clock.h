// The wall clock (local time) and a monotonic clock for delays.
#pragma once

#include <cstdint>

namespace lotrin::plat {

struct WallTime {
  int year = 0;  // four digits
  int month = 0, day = 0;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  int msInMinute = 0;  // milliseconds since the start of this minute
};

WallTime Now();
std::int64_t MonotonicMs();

}  // namespace lotrin::plat
