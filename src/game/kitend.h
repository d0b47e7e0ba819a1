// A run the kit ends (the caller hung up, the time ran out, the caller sat
// idle, the line took no output) settled as a quit is, when the sysop asks
// for it (LOTRIN_SETTLE=HANGUP). The turn the caller is in the middle of is
// followed here, so that the settlement counts it once its dice are rolled
// (paid as rolled) and gives its stake back before.
#pragma once

#include <cstdint>

namespace lotrin {

struct Console;
struct Game;

// From here the kit's ends settle (when the sysop asked for it): the coins
// are dealt and the game is in play.
void SettleKitEndsFromHere(Console& c);

// The turn's steps: begun (before it is counted), rolled (the dice are
// decided: what they pay, 0 for a loss), ended (paid or lost on screen).
void TurnBegun(Game& g);
void TurnRolled(Game& g, int left, int right);
void TurnEnded(Game& g);

// The coins, minutes, turns and bank of the run as the settlement of a kit
// end takes them: an open turn undone before its roll, paid after it.
void CloseOpenTurn(Game& g);

}  // namespace lotrin
