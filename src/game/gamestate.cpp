#include "game/gamestate.h"

#include "console/console.h"

namespace lotrin {

Game::Game(Console& console) : con(console), door(console.door) {}

GameStateRecord NewGameState(const plat::WallTime& start) {
  GameStateRecord s;
  s.StartHour = static_cast<std::uint16_t>(start.hour);
  s.StartMinute = static_cast<std::uint16_t>(start.minute);
  return s;
}

}  // namespace lotrin
