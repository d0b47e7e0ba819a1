// The scoreboard's file: its text read into the record and written back
// from it. Pure: the file's text in and out; nothing here touches a file.
//
// The file (Lotrin.SCO beside the day files) is text, one record a line
// ended by CR LF, fields apart by one blank, the name last on its line:
//
//   Lotrin scores 1
//   updated 2026-12-20 10:17
//   today 2026-12-20 GAMES TURNS PLAYED WON LOST
//   alltime 2026-12-01 GAMES TURNS PLAYED WON LOST
//   win today|alltime MINUTES TURNS 2026-12-20 10:17 NODE NAME
//   lose today|alltime MINUTES TURNS 2026-12-20 10:17 NODE NAME
//   bank MINUTES TURNS 2026-12-20 10:17 NODE NAME
//
// The date after "today" is the day that part counts (the day of the last
// daily reset), the one after "alltime" the first day counted. The lists
// hold single games, the biggest first, at most five each. Names are the
// caller's bytes (code page 437, at most 35) with every byte outside
// 21h-7Eh and "%" written as "%" and two hex digits, so a line never holds
// a control byte or a line end. A reader drops lines it does not know.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game/scoreboard.h"

namespace lotrin {

// The most bytes a reader takes of the file: the board is some thirty
// lines of at most a few hundred bytes, so a file past a megabyte is no
// board (past it a reader refuses it as it refuses one it cannot read).
inline constexpr std::int64_t kScoreBoardMaxBytes = 1024 * 1024;

// False when the text is not a scoreboard (its first line is not the
// header); an empty text is an empty board.
bool ParseScoreBoard(std::string_view text, ScoreBoard& out);
std::string ScoreBoardText(const ScoreBoard& b);

}  // namespace lotrin
