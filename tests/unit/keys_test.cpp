// The key decoder: terminal bytes in, PC key codes out. Every case is also
// fed split in two at every byte and one byte at a time; the time-outs of a
// lone Esc are tested with explicit clock values.
#include "platform/keys.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace lotrin::plat {
namespace {

using Keys = std::vector<int>;

struct Case {
  const char* name;
  std::string in;
  Keys want;
};

constexpr std::int64_t kT = 1000;

Keys Drain(KeyDecoder& k) {
  Keys out(k.out.begin(), k.out.end());
  k.out.clear();
  return out;
}

std::vector<Case> Cases() {
  return {
      {"printable", "aZ1 ~", {'a', 'Z', '1', ' ', '~'}},
      {"CSI arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {0, 72, 0, 80, 0, 77, 0, 75}},
      {"SS3 arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", {0, 72, 0, 80, 0, 77, 0, 75}},
      {"arrows with modifiers", "\x1b[1;5A\x1b[1;2D", {0, 72, 0, 75}},
      {"SS3 F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {0, 59, 0, 60, 0, 61, 0, 62}},
      {"CSI F1-F5",
       "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
       {0, 59, 0, 60, 0, 61, 0, 62, 0, 63}},
      {"CSI F6-F10",
       "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       {0, 64, 0, 65, 0, 66, 0, 67, 0, 68}},
      {"modified function keys", "\x1b[1;2P\x1b[15;2~", {0, 59, 0, 63}},
      {"Linux console F1 and F5", "\x1b[[A\x1b[[E", {0, 59, 0, 63}},
      {"Home", "\x1b[1~\x1b[7~\x1b[H\x1bOH", {0, 71, 0, 71, 0, 71, 0, 71}},
      {"End", "\x1b[4~\x1b[8~\x1b[F\x1bOF", {0, 79, 0, 79, 0, 79, 0, 79}},
      {"PgUp PgDn Ins Del", "\x1b[5~\x1b[6~\x1b[2~\x1b[3~", {0, 73, 0, 81, 0, 82, 0, 83}},
      {"Alt letters",
       "\x1b"
       "c\x1bh\x1bH\x1b"
       "d\x1bg\x1bj\x1bt",
       {0, 46, 0, 35, 0, 35, 0, 32, 0, 34, 0, 36, 0, 20}},
      {"keys between text", "ab\x1b[Acd", {'a', 'b', 0, 72, 'c', 'd'}},
      {"SS3 keypad", "\x1bOp\x1bOy\x1bOM\x1bOk", {'0', '9', 13, '+'}},

      {"Backspace forms", "\x7f\x08", {8, 8}},
      {"Enter", "\r", {13}},
      {"CR LF is one Enter", "\r\n", {13}},
      {"CR NUL is one Enter", std::string("\r\0", 2), {13}},
      {"LF alone", "\n", {10}},
      {"CR CR LF", "\r\r\n", {13, 13}},
      {"CR LF LF", "\r\n\n", {13, 10}},
      {"controls pass", "\x03\x01\t", {3, 1, 9}},
      {"NUL dropped", std::string("\0a", 2), {'a'}},

      {"Esc alone", "\x1b", {27}},
      {"Esc Esc", "\x1b\x1b", {27, 27}},
      {"Esc then a sequence", "\x1b\x1b[A", {27, 0, 72}},
      {"Esc then a digit",
       "\x1b"
       "1",
       {27, '1'}},
      {"ESC [ alone", "\x1b[", {27, '['}},
      {"ESC O alone is Alt-O", "\x1bO", {0, 24}},
      {"ESC O then Enter", "\x1bO\r", {0, 24, 13}},

      {"UTF-8 with a code page 437 form",
       "\xc3\xa9\xc3\xbc\xe2\x96\x91\xe2\x96\xa0\xc2\xa0",
       {0x82, 0x81, 0xB0, 0xFE, 0xFF}},
      {"UTF-8 without one", "\xe2\x82\xac\xf0\x9f\x98\x80x", {'x'}},
      {"glyphs of control bytes are not keys",
       "\xe2\x86\x90\xe2\x98\xba\xe2\x99\xaa\xe2\x8c\x82",
       {}},
      {"stray continuation bytes",
       "\x80\xbf"
       "a",
       {'a'}},
      {"overlong and surrogate forms",
       "\xc0\x80\xe0\x80\x80\xed\xa0\x80"
       "b",
       {'b'}},
      {"meta bit letter", "\xe3x\xe8 ", {0, 46, 'x', 0, 35, ' '}},
      {"meta bit on a byte that never leads",
       "\xfa\xc1"
       "A",
       {0, 44, 0, 30, 'A'}},
      {"meta bit at the end", "\xe3", {0, 46}},
      {"UTF-8 cut off", "\xe2\x96", {}},

      {"report swallowed", "\x1b[?1;2cq", {'q'}},
      {"unknown tilde keys swallowed", "\x1b[200~\x1b[23~\x1b[99999999999999~r", {'r'}},
      {"unknown final swallowed", "\x1b[Zx", {'x'}},
      {"over-long sequence dropped whole", "\x1b[" + std::string(40, '1') + "Aq", {'q'}},
      {"over-long empty parameters", "\x1b[" + std::string(40, ';') + "~z", {'z'}},
      {"sequence broken by Enter", "\x1b[1\rx", {13, 'x'}},
      {"sequence broken by a new one", "\x1b[1\x1b[B", {0, 80}},
  };
}

Keys Decode(const Case& c, std::size_t cut) {
  KeyDecoder k;
  const std::string_view in(c.in);
  if (cut == 0) {
    for (char ch : in) KeysFeed(k, std::string_view(&ch, 1), kT);
  } else {
    KeysFeed(k, in.substr(0, cut), kT);
    KeysFeed(k, in.substr(cut), kT);
  }
  KeysTimeout(k, kT + kEscPauseMs);
  EXPECT_TRUE(k.pending.empty()) << c.name;
  EXPECT_EQ(KeysDeadline(k, kT + kEscPauseMs), -1) << c.name;
  return Drain(k);
}

TEST(Keys, Cases) {
  for (const Case& c : Cases()) EXPECT_EQ(Decode(c, c.in.size()), c.want) << c.name;
}

TEST(Keys, CasesSplitAtEveryByte) {
  for (const Case& c : Cases()) {
    for (std::size_t cut = 1; cut < c.in.size(); ++cut)
      EXPECT_EQ(Decode(c, cut), c.want) << c.name << " split at " << cut;
    EXPECT_EQ(Decode(c, 0), c.want) << c.name << " byte by byte";
  }
}

TEST(Keys, EveryAltLetter) {
  // PC scan codes of a..z.
  const int scan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                        49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  for (int i = 0; i < 26; ++i) {
    for (char base : {'a', 'A'}) {
      const char letter = static_cast<char>(base + i);
      EXPECT_EQ(ScanCodeOfLetter(letter), scan[i]) << letter;
      if (letter == 'O') continue;  // ESC O starts a sequence: Alt-O needs the pause
      KeyDecoder k;
      KeysFeed(k, std::string("\x1b") + letter, kT);
      EXPECT_EQ(Drain(k), (Keys{0, scan[i]})) << letter;
    }
  }
  for (char c : {'1', '[', '@', '\0', '{', static_cast<char>(0xE3)})
    EXPECT_EQ(ScanCodeOfLetter(c), 0) << int(c);
}

TEST(Keys, EscWaitsForThePause) {
  KeyDecoder k;
  EXPECT_EQ(KeysDeadline(k, 0), -1);
  KeysFeed(k, "\x1b", 0);
  EXPECT_TRUE(k.out.empty());
  EXPECT_EQ(KeysDeadline(k, 0), kEscPauseMs);
  EXPECT_EQ(KeysDeadline(k, 50), kEscPauseMs - 50);
  EXPECT_EQ(KeysDeadline(k, 500), 0);
  KeysTimeout(k, kEscPauseMs - 1);
  EXPECT_TRUE(k.out.empty());
  KeysTimeout(k, kEscPauseMs);
  EXPECT_EQ(Drain(k), (Keys{27}));
  EXPECT_EQ(KeysDeadline(k, kEscPauseMs), -1);
}

TEST(Keys, LetterAfterThePauseIsNotAlt) {
  KeyDecoder k;
  KeysFeed(k, "\x1b", 0);
  KeysFeed(k, "c", 100);  // the pause ran out before the letter came
  EXPECT_EQ(Drain(k), (Keys{27, 'c'}));
  KeysFeed(k, "\x1b", 200);
  KeysFeed(k, "c", 230);
  EXPECT_EQ(Drain(k), (Keys{0, 46}));
}

TEST(Keys, PauseCountsFromTheFirstByte) {
  KeyDecoder k;
  KeysFeed(k, "x\x1b", 0);
  KeysFeed(k, "[", 40);
  EXPECT_EQ(KeysDeadline(k, 40), kEscPauseMs - 40);
  KeysTimeout(k, kEscPauseMs);
  EXPECT_EQ(Drain(k), (Keys{'x', 27, '['}));
  KeysFeed(k, "\x1b[1", 100);
  KeysTimeout(k, 100 + kEscPauseMs);  // a sequence broken off: nothing
  EXPECT_EQ(Drain(k), Keys{});
  KeysFeed(k, "\xc3", 300);
  KeysTimeout(k, 300 + kEscPauseMs);  // a lead byte that stayed alone: Alt-C
  EXPECT_EQ(Drain(k), (Keys{0, 46}));
}

TEST(Keys, LineFeedLongAfterEnterIsAKey) {
  KeyDecoder k;
  KeysFeed(k, "\r", 0);
  KeysFeed(k, "\n", 10);
  EXPECT_EQ(Drain(k), (Keys{13}));
  KeysFeed(k, "\r", 1000);
  KeysFeed(k, "\n", 2000);
  EXPECT_EQ(Drain(k), (Keys{13, 10}));
}

TEST(Keys, OverlongSequenceSwallowedAcrossFeeds) {
  KeyDecoder k;
  KeysFeed(k, "\x1b[" + std::string(40, '1'), 0);
  EXPECT_TRUE(k.pending.empty());
  KeysFeed(k, "1;2", 10);
  KeysFeed(k, "~a", 20);
  EXPECT_EQ(Drain(k), (Keys{'a'}));
  EXPECT_EQ(KeysDeadline(k, 20), -1);

  KeysFeed(k, "\x1b[" + std::string(40, '1'), 100);
  EXPECT_EQ(KeysDeadline(k, 100), kEscPauseMs);
  KeysFeed(k, "5", 300);  // the pause ended the swallowing
  EXPECT_EQ(Drain(k), (Keys{'5'}));
}

// Random bytes at random times: the pending bytes stay bounded and every
// two-byte key is complete.
TEST(Keys, RandomBytesStayBounded) {
  std::mt19937 rng(7);
  const char pool[] = "\x1b[O;0123456789~ABCDHFPQRS?\r\n\x7f\x00az\xc3\xe2\x96\x80\xff";
  std::uniform_int_distribution<int> pick(0, sizeof(pool) - 2), len(1, 40), gap(0, 90);
  KeyDecoder k;
  std::int64_t now = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string chunk;
    for (int n = len(rng); n > 0; --n) chunk.push_back(pool[pick(rng)]);
    now += gap(rng);
    KeysFeed(k, chunk, now);
    if (round % 7 == 0) KeysTimeout(k, now + kEscPauseMs);
    ASSERT_LE(k.pending.size(), 34u);
    const int d = KeysDeadline(k, now);
    ASSERT_GE(d, -1);
    ASSERT_LE(d, kEscPauseMs);
    for (std::size_t i = 0; i < k.out.size(); ++i) {
      if (k.out[i] == 0) {
        ASSERT_LT(i + 1, k.out.size());
        ++i;
      }
    }
    k.out.clear();
  }
}

}  // namespace
}  // namespace lotrin::plat
