// The wall clock and the monotonic clock. Both are read with plain
// clock_gettime calls, so that a preloaded libfaketime sets the time of
// the whole process in tests.
#include "platform/clock.h"

#include <time.h>

namespace lotrin::plat {

WallTime Now() {
  WallTime w;
  timespec ts{};
  if (clock_gettime(CLOCK_REALTIME, &ts) != 0) return w;
  const time_t secs = ts.tv_sec;
  tm local{};
  if (localtime_r(&secs, &local) == nullptr) return w;
  const int ms = static_cast<int>(ts.tv_nsec / 1000000L);
  w.year = local.tm_year + 1900;
  w.month = local.tm_mon + 1;
  w.day = local.tm_mday;
  w.hour = local.tm_hour;
  w.minute = local.tm_min;
  w.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second stays in its minute
  w.hundredths = ms / 10;
  w.msInMinute = w.second * 1000 + ms;
  return w;
}

std::int64_t MonotonicMs() {
  timespec ts{};
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000L;
}

}  // namespace lotrin::plat
