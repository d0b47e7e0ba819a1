// libFuzzer target: the scoreboard's file. Input: any bytes as Lotrin.SCO.
// A board that reads is written back as one that reads again to the same
// board; a game counted into it stays whole; every form of it keeps its
// lines inside 79 columns and holds no control byte but its own colour,
// clear and home sequences, and the JSON none at all.
#include <cstddef>
#include <cstdint>
#include <string>

#include "door_rig.h"
#include "game/scorebulletin.h"
#include "game/scorefile.h"
#include "game/scorejson.h"

namespace {

void RequireForms(const lotrin::ScoreBoard& b) {
  using lotrin::fuzz::Require;
  for (bool ansi : {true, false}) {
    const auto lines = lotrin::ScoreBulletinLines(b, "2026-12-20", ansi);
    Require(lines.size() == 22);
    for (const std::string& line : lines) {
      std::size_t width = 0;
      for (std::size_t i = 0; i < line.size(); ++i) {
        const auto u = static_cast<unsigned char>(line[i]);
        if (ansi && u == 0x1b) {
          Require(line.compare(i, 3, "\x1b[0") == 0);
          i = line.find('m', i);
          Require(i != std::string::npos);
          continue;
        }
        Require(u >= 0x20 && u != 0x7F && (ansi || u < 0x7F));
        ++width;
      }
      Require(width <= 79);
    }
  }
  for (char ch : lotrin::ScoreJson(b))
    Require(static_cast<unsigned char>(ch) >= 0x20 || ch == '\n');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lotrin;
  using fuzz::Require;
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  ScoreBoard b;
  if (!ParseScoreBoard(in, b)) return 0;
  ScoreBoard again;
  Require(ParseScoreBoard(ScoreBoardText(b), again) && again == b);
  RequireForms(b);
  ScoreResult r;
  r.name = std::string(in.substr(0, 35));
  r.minutes = static_cast<std::int32_t>(size) - 100;
  r.turns = static_cast<std::int32_t>(size % 7);
  r.brokeBank = size % 2 == 0;
  r.when = "2026-12-20 10:17";
  r.node = "01";
  AddScoreGame(b, r);
  Require(ParseScoreBoard(ScoreBoardText(b), again) && again == b);
  RequireForms(b);
  return 0;
}
