// The rules of play that every part of the game shares: what a roll pays,
// and what a coin is worth in the caller's minutes. Pure, no state.
#pragma once

#include <cstdint>

namespace lotrin {

// What the caller bets a turn's dice come to; kNone before the bet is made.
enum class Bet : std::uint8_t { kNone, kUnder, kOver, kSeven };

// The coins a roll pays a bet of `wager` coins: twice the wager when the
// sum falls on the side of seven bet on, four times for seven on seven, 0
// when the bet is lost.
constexpr std::int32_t PayoutCoins(Bet bet, int left, int right, std::int32_t wager) {
  const int sum = left + right;
  if ((sum < 7 && bet == Bet::kUnder) || (sum > 7 && bet == Bet::kOver)) return 2 * wager;
  if (sum == 7 && bet == Bet::kSeven) return 4 * wager;
  return 0;
}

// The minutes `coins` are worth at `coinMinutes` a coin (either may be
// negative: a loss).
constexpr std::int32_t CoinsToMinutes(std::int32_t coins, std::int32_t coinMinutes) {
  return coins * coinMinutes;
}

// The coins `minutes` buy at `coinMinutes` a coin (above 0), rounded to
// the nearest coin, halves away from zero.
constexpr std::int32_t MinutesToCoins(std::int32_t minutes, std::int32_t coinMinutes) {
  return minutes < 0 ? -((-2 * minutes + coinMinutes) / (2 * coinMinutes))
                     : (2 * minutes + coinMinutes) / (2 * coinMinutes);
}

}  // namespace lotrin
