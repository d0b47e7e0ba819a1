// libFuzzer target: the date record. Any bytes as Lotrin.DTE: the daily
// reset either finds today in it and leaves every day file alone, or takes
// it for a new day: the barred list and the turns file are gone and the
// date file holds exactly today's record. A day number survives the trip
// through the 48-bit real and back.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "door_rig.h"
#include "game/game.h"
#include "game/gamestate.h"
#include "platform/clock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lotrin;
  using fuzz::Require;
  fuzz::Fresh();
  Game& g = fuzz::Play();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  fuzz::Put("Lotrin.DTE", bytes);
  fuzz::Put("Lotrin.USR", "JANE DOE\r\n");
  fuzz::Put("Lotrin.TRN", "Jane Doe:3\r\n");
  const plat::WallTime t = plat::Now();
  std::uint8_t today[6];
  RealToBytes(DayNumber(t.year, t.month, t.day), today);
  const std::string todays(reinterpret_cast<const char*>(today), 6);

  DailyReset(g);
  if (g.state.NewDay) {
    Require(fuzz::Get("Lotrin.DTE") == todays);
    Require(!fuzz::Has("Lotrin.USR") && !fuzz::Has("Lotrin.TRN"));
  } else {
    Require(bytes.substr(0, 6) == todays);
    Require(fuzz::Get("Lotrin.DTE") == bytes);
    Require(fuzz::Get("Lotrin.TRN") == "Jane Doe:3\r\n");
  }

  if (size >= 4) {
    std::uint32_t v = 0;
    std::memcpy(&v, data, 4);
    const double day = static_cast<double>(v % 100000000u);
    std::uint8_t rec[6];
    RealToBytes(day, rec);
    Require(BytesToReal(rec) == day);
  }
  return 0;
}
