// libFuzzer target: the EXITINFO.BBS fields the door uses, every byte of
// the record from the fuzzer: the next event (status, start time, forced)
// read by MinutesToEvent, and the two time words changed by AddTime and
// SubtractTime. The minutes to the event are 1 to 1440; a write-back moves
// exactly the two words of the record, saturated (the time limit, a signed
// word of which a negative value is no time, within 0 to 32767), and line
// 12 of the DORINFO file, and nothing else in either file; no minute moved
// changes neither file; it says how far the time left moved.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "bbslink/dropfile.h"
#include "bbslink/timebank.h"
#include "common/text.h"
#include "door/doorinfo.h"
#include "door_rig.h"
#include "exitinfo/ra200.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lotrin;
  using fuzz::Require;
  if (size < 3) return 0;
  fuzz::Fresh();
  const auto minutes = static_cast<std::int16_t>(data[0] | (data[1] << 8));
  const bool add = (data[2] & 1) != 0;
  std::string record(reinterpret_cast<const char*>(data + 3), size - 3);
  record.resize(kExitInfoSize, '\0');
  const std::string dorinfo =
      "BBS\r\nSAM\r\nSYSOP\r\nCOM0\r\n38400\r\n "
      "0\r\nJANE\r\nDOE\r\nTown\r\n1\r\n100\r\n60\r\nX\r\n";
  fuzz::Put("EXITINFO.BBS", record);
  fuzz::Put("DORINFO1.DEF", dorinfo);

  const std::int16_t toEvent = MinutesToEvent(fuzz::Door());
  Require(toEvent >= 1 && toEvent <= 1440);

  ExitInfoRa200 rec;
  std::copy(record.begin(), record.end(), rec.bytes.begin());
  const std::int16_t elapsed = rec.I16(ra200::kElapsed);
  const long limit = std::max<long>(rec.I16(ra200::kTmLimit), 0);
  const std::int16_t timeLeft = fuzz::Record().TimeLeft;
  const long moved = add ? AddTime(fuzz::Door(), minutes) : SubtractTime(fuzz::Door(), minutes);
  const long sign = add ? 1 : -1;
  Require(fuzz::Record().TimeLeft == SatAdd16(timeLeft, sign * minutes));
  Require(moved == fuzz::Record().TimeLeft - static_cast<long>(timeLeft));
  const std::string now = fuzz::Get("EXITINFO.BBS");
  if (minutes == 0) {
    Require(now == record);
    Require(fuzz::Get("DORINFO1.DEF") == dorinfo);
    return 0;
  }
  ExitInfoRa200 want = rec;
  want.SetI16(ra200::kElapsed, SatAdd16(elapsed, -sign * minutes));
  want.SetI16(ra200::kTmLimit,
              static_cast<std::int16_t>(std::clamp<long>(limit + sign * minutes, 0, 32767)));
  Require(now == std::string(want.bytes.begin(), want.bytes.end()));
  const std::int16_t newLimit = want.I16(ra200::kTmLimit);
  Require(fuzz::Get("DORINFO1.DEF") ==
          WithDorinfoLine(dorinfo, 11, newLimit <= 0 ? "0" : IntText(newLimit)));
  return 0;
}
