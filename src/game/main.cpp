#include "game/game.h"

int main(int argc, char** argv) {
  return lotrin::DoorMain(argc, argv);
}
