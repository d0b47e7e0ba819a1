// libFuzzer target: the text files the door shows from beside it. Input:
// which one (one byte: the help file, the bulletin before the game, the
// colour or the mono title screen), then any bytes as its content. Each is
// shown to its end, the caller answering every pause with a blank or a Q.
#include <cstddef>
#include <cstdint>
#include <string>

#include "door/doorinfo.h"
#include "door_rig.h"
#include "game/game.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lotrin;
  if (size < 1) return 0;
  fuzz::Fresh();
  Game& g = fuzz::Play();
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  fuzz::gKey = (data[0] & 4) != 0 ? 'q' : ' ';
  switch (data[0] & 3) {
    case 0:
      fuzz::Put("Lotrin.Hlp", text);
      ShowHelpFile(fuzz::Door());
      break;
    case 1:
      fuzz::Put("Lotrin.TXT", text);
      ShowPagedFile(fuzz::Door(), "Lotrin.TXT");
      break;
    case 2:
      fuzz::Put("Lotrin.ANS", text);
      DrawGameScreen(g);
      break;
    default:
      fuzz::Record().GraphicsMode = Graphics::kMono;
      fuzz::Put("Lotrin.ASC", text);
      RedrawGameScreen(g);
      break;
  }
  return 0;
}
