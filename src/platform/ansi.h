// Our ANSI console driver: interprets the bytes the door writes for its local
// screen into the grid, the way a BBS ANSI terminal does. Understood: CSI
// cursor position (also the form ESC [ row ; col ; H and f), up, down,
// forward, back, save and restore (s, u), erase display (2J; 0J and 1J too),
// erase line (K), SGR colours (0, 1, 5, 7, 22, 25, 27, 30-37, 40-47, 39, 49),
// CR, LF, BS, TAB, BEL (counted, not shown), form feed (clears), and plain
// characters with the wrap at column 80 (at once, as a BBS terminal does) and
// the scroll at row 25. Unknown sequences are dropped; parameters are capped
// in count and value. A sequence may be split across calls.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/grid.h"

namespace lotrin::plat {

struct AnsiState {
  std::uint8_t attr = 0x07;  // current attribute
  bool bold = false, blink = false, reverse = false;
  std::uint8_t fg = 7, bg = 0;  // 0-7 colour numbers in PC order
  int savedRow = 1, savedCol = 1;
  // parser
  int phase = 0;        // 0 text, 1 after ESC, 2 in CSI
  int params[16] = {};  // -1 = empty (take the default); values capped at 9999
  int nparams = 0;      // parameters begun; one past 16 is counted but not kept
  bool paramStarted = false;
  bool privateMarker = false;  // '<', '=', '>' or '?' seen: the sequence is dropped
  bool intermediate = false;   // an intermediate byte (20h-2Fh) seen: dropped too
  int bells = 0;               // BEL characters seen
  // Bottom row of the scrolling region: 25 normally, 23 while the status
  // bar holds rows 24 and 25.
  int scrollBottom = 25;
};

// Back to the power-on colour (7 on 0), parser and saved cursor; the scroll
// region and the bell count belong to the caller and are kept.
void AnsiReset(AnsiState& st);
void AnsiWrite(Grid& g, AnsiState& st, std::string_view bytes);

}  // namespace lotrin::plat
