// The scoreboard's bulletin, as the BBS shows it to its callers: an ANSI
// one and a plain one, of 80 x 25.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "game/scoreboard.h"

namespace lotrin {

// The bulletin's 22 lines without their ends, each at most 79 columns
// wide: with ANSI colours and code page 437 (ansi), or plain ASCII.
// `today` ("YYYY-MM-DD") says whether today's part is still today's.
std::vector<std::string> ScoreBulletinLines(const ScoreBoard& b, std::string_view today, bool ansi);
// The bulletin as a file: the ANSI one clears the screen first; lines end
// in CR LF.
std::string ScoreBulletin(const ScoreBoard& b, std::string_view today, bool ansi);

}  // namespace lotrin
