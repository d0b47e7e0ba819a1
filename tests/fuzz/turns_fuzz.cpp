// libFuzzer target: the turns file. Input: the turns played this run (one
// byte), the caller's name up to a 0xFF byte, then any bytes as
// Lotrin.TRN. The caller's count is read as the door reads it at start;
// the settlement adds the turns played under the lock and the file then
// gives the new count back (while it has no more than 4 digits), ending
// with the caller's line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/text.h"
#include "door_rig.h"
#include "game/game.h"
#include "game/gamestate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lotrin;
  using fuzz::Require;
  if (size < 1) return 0;
  fuzz::Fresh();
  Game& g = fuzz::Play();
  const int played = data[0];
  std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);
  g.state.PlayerName = VisibleText(fuzz::Piece(in, '\xFF'));
  fuzz::Put("Lotrin.TRN", in);

  LoadTurnsToday(g);
  const int loaded = g.state.TurnsToday;
  g.state.TurnsToday = static_cast<std::int16_t>(g.state.TurnsToday + played);
  Require(SaveTurnsToday(g) == 0);
  const std::string after = fuzz::Get("Lotrin.TRN");
  const std::string mine = g.state.PlayerName.str() + ":" + IntText(SatAdd16(loaded, played));
  Require(after.size() >= mine.size() + 2);
  Require(after.compare(after.size() - mine.size() - 2, std::string::npos, mine + "\r\n") == 0);
  const long total = static_cast<long>(loaded) + played;
  if (total >= 0 && total <= 9999) {
    const std::string name = g.state.PlayerName.str();
    g.state = NewGameState(plat::Now());
    g.state.PlayerName = name;
    LoadTurnsToday(g);
    Require(g.state.TurnsToday == total);
  }
  return 0;
}
