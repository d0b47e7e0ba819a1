#include "game/gamestate.h"

#include "platform/clock.h"

namespace lotrin {

GameStateRecord GameState;
std::uint32_t RandSeed = 0;

void GameStateInit() {
  GameState = GameStateRecord{};
  plat::WallTime t = plat::Now();
  GameState.StartHour = static_cast<std::uint16_t>(t.hour);
  GameState.StartMinute = static_cast<std::uint16_t>(t.minute);
}

}  // namespace lotrin
