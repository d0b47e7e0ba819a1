// The scoreboard as JSON, for web pages.
#pragma once

#include <string>

#include "game/scoreboard.h"

namespace lotrin {

// The board as one JSON document (UTF-8), as lotrin-scores.schema.json
// describes it.
std::string ScoreJson(const ScoreBoard& b);

}  // namespace lotrin
