// libFuzzer target: the player log. Input: the turns of the game (one
// byte), the outcome text up to a 0xFF byte, then any bytes as LT_01.LOG.
// An entry is added as the settlement adds it: a log of 30 lines or more
// is first cut to its last 28 (each cut to 100 characters), and the
// entry's two lines come last (after a last line that has its end, as the
// door writes every line). The log is then shown as the menu's L shows
// it, page by page.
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
  const int turns = data[0];
  std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string outcome = VisibleText(fuzz::Piece(in, '\xFF'));
  g.state.PlayerName = VisibleText(in.substr(0, 35));
  fuzz::Put("LT_01.LOG", in);
  const std::size_t lines = plat::SplitLines(in).size();
  const bool ended = in.empty() || in.back() == '\n' || in.back() == '\r';

  AppendPlayerLog(g, turns, outcome);
  const std::string after = fuzz::Get("LT_01.LOG");
  const std::size_t now = plat::SplitLines(after).size();
  if (lines >= 30 || ended) Require(now == (lines >= 30 ? 28 : lines) + 2);
  const std::string last =
      "--" + std::to_string(turns) + " turns," + outcome.substr(0, 30) + "\r\n";
  Require(after.size() >= last.size() &&
          after.compare(after.size() - last.size(), std::string::npos, last) == 0);

  ShowPlayerLog(fuzz::Door());
  return 0;
}
