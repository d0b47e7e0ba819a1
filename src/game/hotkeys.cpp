// The sysop's hot keys. They are switched on after the opening checks; the
// routines that fill the kit's table arrive with the sysop's console keys.
#include "bbslink/doorinfo.h"
#include "console/console.h"
#include "console/input.h"
#include "game/game.h"

namespace lotrin {

void InstallHotKeys() {
  DoorInfo.SysopKeys = true;
  for (int slot = 1; slot <= 20; ++slot) {
    Con().in.SysopKeyCodes[slot] = "";
    Con().in.SysopKeyProcs[slot] = nullptr;
  }
}

}  // namespace lotrin
