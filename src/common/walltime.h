// A moment of the wall clock (local time), as the clock reads it and the
// text routines write it.
#pragma once

namespace lotrin {

struct WallTime {
  int year = 0;  // four digits
  int month = 0, day = 0;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  int msInMinute = 0;  // milliseconds since the start of this minute
};

}  // namespace lotrin
