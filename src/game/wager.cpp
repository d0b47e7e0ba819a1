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
    PutText(c, {pc::kBlue, pc::kBlue}, "       ");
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
    PutText(c, {pc::kBlue, pc::kLightGrey}, rows[r]);
  }
}

std::uint32_t SeedFromClock() {
  plat::WallTime t = plat::Now();
  return (static_cast<std::uint32_t>(t.second * 256 + t.hundredths) << 16) +
         static_cast<std::uint32_t>(t.hour * 256 + t.minute);
}

std::uint16_t Random(std::uint32_t& seed, std::uint16_t n) {
  seed = seed * 134775813u + 1u;
  return static_cast<std::uint16_t>((static_cast<std::uint64_t>(seed) * n) >> 32);
}

std::int16_t RollDie(std::uint32_t& seed) {
  std::uint16_t n = 201;
  std::uint16_t r;
  do {
    r = Random(seed, n);
    ++n;
  } while (r < 1 || r > 6);
  return static_cast<std::int16_t>(r);
}

void DeductWager(Game& g, std::int32_t w) {
  Console& c = g.con;
  g.state.Coins -= w;
  ClearCoinsField(c);
  ShowCoinsField(c, g.state.Coins);
  g.state.Minutes -= CoinsToMinutes(w, g.state.CoinMinutes);
  ClearMinutesField(c);
  ShowMinutesField(c, g.state.Minutes);
}

void CreditWin(Game& g, std::int32_t coins) {
  Console& c = g.con;
  g.state.Coins += coins;
  ClearCoinsField(c);
  ShowCoinsField(c, g.state.Coins);
  ClearMinutesField(c);
  g.state.Minutes = CoinsToMinutes(g.state.Coins, g.state.CoinMinutes);
  ShowMinutesField(c, g.state.Minutes);
  RefreshDayCap(g);
  if (g.state.Minutes >= g.state.BankLimit) {
    // The bank is broken: from here the game settles whatever the caller
    // does, and a hang-up only cuts the pause short.
    HoldLineEnds(c);
    ClearPromptLine(c);
    ShowPrompt(c, "             You Broke the Bank!");
    g.state.BrokeBank = true;
    WaitDelay(c, 3000);
    CloseGame(g);
  }
}

std::int16_t AskWager(Game& g) {
  Console& c = g.con;
  for (;;) {
    ClearPromptLine(c);
    std::string prompt = "Enter number of coins to wager (1.." + IntText(g.state.MaxWager);
    prompt += g.state.LastWager.empty() ? "):" : ") [" + g.state.LastWager.str() + "]:";
    ShowPrompt(c, prompt);
    PutText(c, {pc::kWhite, pc::kBlack}, " ");
    std::string answer = InputLine(c, "", InputKind::kAny, 3);
    if (answer.empty() && !g.state.LastWager.empty()) answer = g.state.LastWager.str();
    std::int16_t v = 0;
    if (!ParseInt16(answer, v) || v <= 0) continue;
    if (v > g.state.MaxWager || v > g.state.Coins - 1) {
      ClearPromptLine(c);
      ShowPrompt(c, "You cannot wager that many coins!");
      WaitDelay(c, 2000);
      continue;
    }
    g.state.LastWager = IntText(v);
    ShowWagerField(c, g.state.LastWager.str());
    ClearPromptLine(c);
    return v;
  }
}

void AskBet(Game& g) {
  Console& c = g.con;
  g.state.BetOn = Bet::kNone;
  ClearPromptLine(c);
  ShowPrompt(c, "Betting on <U>nder Seven, <O>ver Seven, or <S>even: ");
  const std::uint8_t k = GetKeyIn(c, "UOS");
  PutText(c, {pc::kWhite, pc::kBlack}, std::string(1, static_cast<char>(k)));
  g.state.BetOn = k == 'U' ? Bet::kUnder : k == 'O' ? Bet::kOver : Bet::kSeven;
}

void PayOut(Game& g, int left, int right) {
  Console& c = g.con;
  ClearPromptLine(c);
  const std::int32_t amount = PayoutCoins(g.state.BetOn, left, right, g.state.Wager);
  if (amount == 0) {
    ShowPrompt(c, "                           You Lose!");
    return;
  }
  const char* mark = g.state.BetOn == Bet::kSeven ? "!" : "";
  ShowPrompt(c, "                       Paying " + IntText(amount) + " Coins" + mark);
  CreditWin(g, amount);
}

void RollDice(Game& g) {
  Console& c = g.con;
  ClearPromptLine(c);
  ShowTitleBar(c);
  BlankDie(c, kLeftDieCol);
  BlankDie(c, kRightDieCol);
  int left = RollDie(g.seed);
  int right = RollDie(g.seed);
  TurnRolled(g, left, right);
  for (int frame = 0; frame < 5; ++frame) {
    int a = RollDie(g.seed);
    int b = RollDie(g.seed);
    DrawDie(c, kLeftDieCol, a);
    DrawDie(c, kRightDieCol, b);
  }
  DrawDie(c, kLeftDieCol, left);
  DrawDie(c, kRightDieCol, right);
  PayOut(g, left, right);
}

void PlayTurn(Game& g) {
  Console& c = g.con;
  TurnBegun(g);
  ClearWagerField(c);
  g.state.TurnsToday = static_cast<std::int16_t>(g.state.TurnsToday + 1);
  ClearTurnsField(c);
  ShowTurnsField(c, g.state.TurnsToday);
  g.state.Wager = AskWager(g);
  DeductWager(g, g.state.Wager);
  AskBet(g);
  RollDice(g);
  TurnEnded(g);
}

}  // namespace lotrin
