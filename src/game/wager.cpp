// One turn: the stake, the bet, the tumbling dice and the payout; and the
// program's random generator.
#include <string>

#include "common/text.h"
#include "console/console.h"
#include "console/input.h"
#include "console/output.h"
#include "game/daycap.h"
#include "game/game.h"
#include "game/gamestate.h"
#include "game/kitend.h"
#include "game/rules.h"
#include "platform/clock.h"

namespace lotrin {
namespace {

#define SQ "\xFE"
constexpr const char* kFaces[7][3] = {
    {"       ", "       ", "       "},
    {"       ", "   " SQ "   ", "       "},
    {"       ", " " SQ "   " SQ " ", "       "},
    {"     " SQ " ", "   " SQ "   ", " " SQ "     "},
    {" " SQ "   " SQ " ", "       ", " " SQ "   " SQ " "},
    {" " SQ "   " SQ " ", "   " SQ "   ", " " SQ "   " SQ " "},
    {" " SQ "   " SQ " ", " " SQ "   " SQ " ", " " SQ "   " SQ " "},
};
#undef SQ

constexpr int kLeftDieCol = 22;
constexpr int kRightDieCol = 30;
constexpr int kDieTopRow = 19;

void BlankDie(Console& c, int col) {
  for (int r = 0; r < 3; ++r) {
    GotoRowCol(c, kDieTopRow + r, col);
    PutText(c, {1, 1}, "       ");
  }
}

}  // namespace

const char* const* DieFace(int face) {
  return kFaces[(face >= 1 && face <= 6) ? face : 0];
}

void DrawDie(Console& c, int col, int face) {
  const char* const* rows = DieFace(face);
  for (int r = 0; r < 3; ++r) {
    GotoRowCol(c, kDieTopRow + r, col);
    PutText(c, {1, 7}, rows[r]);
  }
}

void Randomize() {
  plat::WallTime t = plat::Now();
  RandSeed = (static_cast<std::uint32_t>(t.second * 256 + t.hundredths) << 16) +
             static_cast<std::uint32_t>(t.hour * 256 + t.minute);
}

std::uint16_t Random(std::uint16_t n) {
  RandSeed = RandSeed * 134775813u + 1u;
  return static_cast<std::uint16_t>((static_cast<std::uint64_t>(RandSeed) * n) >> 32);
}

std::int16_t RollDie() {
  std::uint16_t n = 201;
  std::uint16_t r;
  do {
    r = Random(n);
    ++n;
  } while (r < 1 || r > 6);
  return static_cast<std::int16_t>(r);
}

void DeductWager(Console& c, std::int32_t w) {
  GameState.Coins -= w;
  ClearCoinsField(c);
  ShowCoinsField(c, GameState.Coins);
  GameState.Minutes -= CoinsToMinutes(w, GameState.CoinMinutes);
  ClearMinutesField(c);
  ShowMinutesField(c, GameState.Minutes);
}

void CreditWin(Console& c, std::int32_t coins) {
  GameState.Coins += coins;
  ClearCoinsField(c);
  ShowCoinsField(c, GameState.Coins);
  ClearMinutesField(c);
  GameState.Minutes = CoinsToMinutes(GameState.Coins, GameState.CoinMinutes);
  ShowMinutesField(c, GameState.Minutes);
  RefreshDayCap();
  if (GameState.Minutes >= GameState.BankLimit) {
    // The bank is broken: from here the game settles whatever the caller
    // does, and a hang-up only cuts the pause short.
    HoldLineEnds(c);
    ClearPromptLine(c);
    ShowPrompt(c, "             You Broke the Bank!");
    GameState.BrokeBank = true;
    WaitDelay(c, 3000);
    CloseGame(c);
  }
}

std::int16_t AskWager(Console& c) {
  for (;;) {
    ClearPromptLine(c);
    std::string prompt = "Enter number of coins to wager (1.." + IntText(GameState.MaxWager);
    prompt += GameState.LastWager.empty() ? "):" : ") [" + GameState.LastWager.str() + "]:";
    ShowPrompt(c, prompt);
    PutText(c, {15, 0}, " ");
    std::string answer = InputLine(c, "", InputKind::kAny, 3);
    if (answer.empty() && !GameState.LastWager.empty()) answer = GameState.LastWager.str();
    std::int16_t v = 0;
    if (!ParseInt16(answer, v) || v <= 0) continue;
    if (v > GameState.MaxWager || v > GameState.Coins - 1) {
      ClearPromptLine(c);
      ShowPrompt(c, "You cannot wager that many coins!");
      WaitDelay(c, 2000);
      continue;
    }
    GameState.LastWager = IntText(v);
    ShowWagerField(c, GameState.LastWager.str());
    ClearPromptLine(c);
    return v;
  }
}

void AskBet(Console& c) {
  GameState.BetOn = Bet::kNone;
  ClearPromptLine(c);
  ShowPrompt(c, "Betting on <U>nder Seven, <O>ver Seven, or <S>even: ");
  const std::uint8_t k = GetKeyIn(c, "UOS");
  PutText(c, {15, 0}, std::string(1, static_cast<char>(k)));
  GameState.BetOn = k == 'U' ? Bet::kUnder : k == 'O' ? Bet::kOver : Bet::kSeven;
}

void PayOut(Console& c, int left, int right) {
  ClearPromptLine(c);
  const std::int32_t amount = PayoutCoins(GameState.BetOn, left, right, GameState.Wager);
  if (amount == 0) {
    ShowPrompt(c, "                           You Lose!");
    return;
  }
  const char* mark = GameState.BetOn == Bet::kSeven ? "!" : "";
  ShowPrompt(c, "                       Paying " + IntText(amount) + " Coins" + mark);
  CreditWin(c, amount);
}

void RollDice(Console& c) {
  ClearPromptLine(c);
  ShowTitleBar(c);
  BlankDie(c, kLeftDieCol);
  BlankDie(c, kRightDieCol);
  int left = RollDie();
  int right = RollDie();
  TurnRolled(left, right);
  for (int frame = 0; frame < 5; ++frame) {
    int a = RollDie();
    int b = RollDie();
    DrawDie(c, kLeftDieCol, a);
    DrawDie(c, kRightDieCol, b);
  }
  DrawDie(c, kLeftDieCol, left);
  DrawDie(c, kRightDieCol, right);
  PayOut(c, left, right);
}

void PlayTurn(Console& c) {
  TurnBegun();
  ClearWagerField(c);
  GameState.TurnsToday = static_cast<std::int16_t>(GameState.TurnsToday + 1);
  ClearTurnsField(c);
  ShowTurnsField(c, GameState.TurnsToday);
  GameState.Wager = AskWager(c);
  DeductWager(c, GameState.Wager);
  AskBet(c);
  RollDice(c);
  TurnEnded();
}

}  // namespace lotrin
