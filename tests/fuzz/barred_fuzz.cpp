// libFuzzer target: the barred list. Input: the caller's name up to a 0xFF
// byte, then any bytes as Lotrin.USR (a list the door wrote ends its last
// line). Whether the caller is barred is read without fault; once the
// caller is added, the caller is barred, and the lines that were there
// stay as they were.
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
  fuzz::Fresh();
  Game& g = fuzz::Play();
  std::string_view in(reinterpret_cast<const char*>(data), size);
  g.state.PlayerName = VisibleText(fuzz::Piece(in, '\xFF'));
  std::string list(in);
  if (!list.empty() && list.back() != '\n' && list.back() != '\r') list += "\r\n";
  fuzz::Put("Lotrin.USR", list);
  IsBarredToday(g);
  Require(AddToBarredList(g) == 0);
  Require(IsBarredToday(g));
  const std::string after = fuzz::Get("Lotrin.USR");
  Require(after == list + UpperCase(g.state.PlayerName.str()) + "\r\n");
  return 0;
}
