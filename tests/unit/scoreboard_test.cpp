// The scoreboard's record: its file read and written back, a game counted
// into both parts, the lists' order and room, and names of any bytes.
#include <gtest/gtest.h>

#include <string>

#include "game/scorebulletin.h"
#include "game/scorefile.h"
#include "game/scorejson.h"

namespace lotrin {
namespace {

// Written out by hand from the format at the top of scorefile.h.
const std::string kBoard =
    "Lotrin scores 1\r\nupdated 2026-12-20 10:17\r\n"
    "today 2026-12-20 3 7 12 30 4\r\nalltime 2026-12-01 9 20 40 50 10\r\n"
    "win today 20 3 2026-12-20 10:17 01 Jane Doe\r\n"
    "win today 10 2 2026-12-20 10:15 2 %1B[2J 100%25\r\n"
    "lose today 4 2 2026-12-20 10:10 a3 Bob\r\n"
    "win alltime 20 3 2026-12-20 10:17 01 Jane Doe\r\n"
    "lose alltime 4 2 2026-12-20 10:10 a3 Bob\r\n"
    "bank 20 3 2026-12-20 10:17 01 Jane Doe\r\n";

TEST(ScoreBoard, ReadsAndWritesTheFileByteForByte) {
  ScoreBoard b;
  ASSERT_TRUE(ParseScoreBoard(kBoard, b));
  EXPECT_EQ(b.today.games, 3);
  EXPECT_EQ(b.allTime.lost, 10);
  ASSERT_EQ(b.today.winners.size(), 2u);
  EXPECT_EQ(b.today.winners[1].name, "\x1b[2J 100%");
  EXPECT_EQ(b.today.winners[1].node, "2");
  EXPECT_TRUE(b.bankBroken);
  EXPECT_EQ(ScoreBoardText(b), kBoard);
  // Bare LF ends too, as an editor may leave them.
  std::string lf = kBoard;
  for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
  ScoreBoard fromLf;
  ASSERT_TRUE(ParseScoreBoard(lf, fromLf));
  EXPECT_EQ(fromLf, b);
}

TEST(ScoreBoard, WhatIsNoBoardAndWhatIsDropped) {
  ScoreBoard b;
  EXPECT_TRUE(ParseScoreBoard("", b)) << "no file yet: an empty board";
  EXPECT_EQ(b, ScoreBoard{});
  EXPECT_FALSE(ParseScoreBoard("my notes\r\n", b));
  EXPECT_FALSE(ParseScoreBoard("Lotrin scores 2\r\n", b)) << "a later format is not ours to write";
  // Lines that are not whole records go; the rest stays.
  ASSERT_TRUE(ParseScoreBoard(
      "Lotrin scores 1\r\n"
      "today 2026-12-20 1 1 1 1\r\n"                         // a count short
      "alltime 2026-13-1 1 1 1 1 1\r\n"                      // no day
      "win today -5 1 2026-12-20 10:17 01 Minus\r\n"         // a sign
      "win today 5 1 2026-12-20 10:17 001 Node\r\n"          // a node of three
      "win today 5 1 2026-12-20 10:17 01\r\n"                // no blank before a name
      "lose alltime 5 1 2026-12-20 1017 01 Clock\r\n"        // no clock
      "win today 99999999999 1 2026-12-20 10:17 01 Big\r\n"  // held at the column's room
      "bank 7 1 2026-12-20 10:17 01\r\n",                    // no name either
      b));
  EXPECT_TRUE(b.today.day.empty());
  EXPECT_TRUE(b.allTime.day.empty());
  ASSERT_EQ(b.today.winners.size(), 1u);
  EXPECT_EQ(b.today.winners[0].name, "Big");
  EXPECT_EQ(b.today.winners[0].minutes, 99999);
  EXPECT_FALSE(b.bankBroken);
}

ScoreResult Game(const std::string& name, int minutes, int turns = 1) {
  ScoreResult r;
  r.name = name;
  r.minutes = minutes;
  r.turns = turns;
  r.played = 3;
  r.when = "2026-12-20 10:17";
  r.node = "01";
  return r;
}

TEST(ScoreBoard, AGameCountsInBothPartsAndTheListsKeepTheBiggestFive) {
  ScoreBoard b;
  for (int m : {4, 9, 9, 1, 12, 9, 2, 0, -3, -8}) {
    std::string name(1, 'G');
    name += std::to_string(m);
    AddScoreGame(b, Game(name, m));
  }
  AddScoreGame(b, Game("Second nine", 9));
  for (const ScorePart* p : {&b.today, &b.allTime}) {
    EXPECT_EQ(p->day, "2026-12-20");
    EXPECT_EQ(p->games, 11);
    EXPECT_EQ(p->turns, 11);
    EXPECT_EQ(p->played, 33);
    EXPECT_EQ(p->won, 4 + 9 + 9 + 1 + 12 + 9 + 2 + 9);
    EXPECT_EQ(p->lost, 11);
    std::string order;
    for (const ScoreGame& g : p->winners) order += std::to_string(g.minutes) + " ";
    EXPECT_EQ(order, "12 9 9 9 9 ") << "biggest first, five at most";
    EXPECT_EQ(p->winners.back().name, "Second nine") << "the first to a score keeps its place";
    ASSERT_EQ(p->losers.size(), 2u);
    EXPECT_EQ(p->losers[0].minutes, 8);
  }
  EXPECT_FALSE(b.bankBroken);
  ScoreResult bank = Game("Banker", 60, 3);
  bank.brokeBank = true;
  AddScoreGame(b, bank);
  EXPECT_TRUE(b.bankBroken);
  EXPECT_EQ(b.lastBank.name, "Banker");
  EXPECT_EQ(b.lastBank.minutes, 60);

  NewScoreDay(b, "2026-12-21", "2026-12-21 00:05");
  ScorePart fresh;
  fresh.day = "2026-12-21";
  EXPECT_EQ(b.today, fresh);
  EXPECT_EQ(b.allTime.games, 12) << "all time keeps every game";
  EXPECT_EQ(b.updated, "2026-12-21 00:05");
}

TEST(ScoreBoard, CountersStopRatherThanWrap) {
  ScoreBoard b;
  ASSERT_TRUE(ParseScoreBoard(
      "Lotrin scores 1\r\ntoday 2026-12-20 999999999 999999998 0 999999999 0\r\n", b));
  AddScoreGame(b, Game("Jane", 5, 7));
  EXPECT_EQ(b.today.games, kScoreCountMax);
  EXPECT_EQ(b.today.turns, kScoreCountMax);
  EXPECT_EQ(b.today.won, kScoreCountMax);
}

// Every byte a drop file could give in a name: the file holds none of the
// control bytes, gives the name back as it was, and the forms show none.
TEST(ScoreBoard, NamesOfAnyBytes) {
  for (int start = 0; start < 256; start += 35) {
    std::string name;
    for (int c = start; c < start + 35 && c < 256; ++c) name += static_cast<char>(c);
    ScoreBoard b;
    AddScoreGame(b, Game(name, 5));
    const std::string text = ScoreBoardText(b);
    for (char ch : text) {
      const auto u = static_cast<unsigned char>(ch);
      EXPECT_TRUE((u >= 0x20 && u < 0x7F) || ch == '\r' || ch == '\n') << static_cast<int>(u);
    }
    ScoreBoard back;
    ASSERT_TRUE(ParseScoreBoard(text, back));
    EXPECT_EQ(back, b);
    for (bool ansi : {true, false}) {
      for (const std::string& line : ScoreBulletinLines(b, "2026-12-20", ansi)) {
        for (std::size_t i = 0; i < line.size(); ++i) {
          const auto u = static_cast<unsigned char>(line[i]);
          if (u == 0x1b) {
            EXPECT_TRUE(ansi && line.compare(i, 3, "\x1b[0") == 0) << line;
            continue;
          }
          EXPECT_TRUE(u >= 0x20 && u != 0x7F && (ansi || u < 0x7F)) << static_cast<int>(u);
          EXPECT_FALSE(u == 0x90 || u == 0x98 || (u >= 0x9B && u <= 0x9F))
              << "8-bit control string byte " << static_cast<int>(u);
        }
      }
    }
    const std::string json = ScoreJson(b);
    for (char ch : json) EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 && ch != '\n');
  }
  EXPECT_EQ(ScoreNameShown(std::string("a\x1b\x7f\x80\xff", 5), NameForm::kPlain), "a????");
  EXPECT_EQ(ScoreNameShown(std::string("a\x1b\x7f\x80\xff", 5), NameForm::kAnsi), "a??\x80\xff");
}

// The bulletins go to every caller of the BBS. On a terminal that takes
// 8-bit controls, 9Bh opens a control sequence as ESC [ does, and 90h,
// 98h, 9Dh-9Fh open control strings that 9Ch ends: the ANSI bulletin
// holds none of them, while the other letters of code page 437 stay as the
// caller wrote them (81h u umlaut, 82h e acute). The plain one shows them
// as "?", and the JSON, being UTF-8, as the letters they are.
TEST(ScoreBoard, AnsiBulletinKeepsLettersButNoControlStringBytes) {
  ScoreBoard b;
  AddScoreGame(b, Game("J\x81rgen Jos\x82 \x80\x8e\x9a", 9));
  AddScoreGame(b, Game("\x9b"
                       "2J\x9d"
                       "0;x\x9c \x90q\x98\x9e\x9f",
                       5));
  ScoreResult bank = Game(
      "\x9b"
      "6n M\x81ller",
      60);
  bank.brokeBank = true;
  AddScoreGame(b, bank);

  const std::string ansi = ScoreBulletin(b, "2026-12-20", true);
  EXPECT_NE(ansi.find("J\x81rgen Jos\x82 \x80\x8e\x9a "), std::string::npos) << ansi;
  EXPECT_NE(ansi.find("?2J?0;x? ?q??? "), std::string::npos) << ansi;
  EXPECT_NE(ansi.find("?6n M\x81ller "), std::string::npos) << "the last bank broken: " << ansi;
  for (const char c : {'\x90', '\x98', '\x9b', '\x9c', '\x9d', '\x9e', '\x9f'}) {
    EXPECT_EQ(ansi.find(c), std::string::npos) << static_cast<int>(static_cast<unsigned char>(c));
  }
  const std::string plain = ScoreBulletin(b, "2026-12-20", false);
  EXPECT_NE(plain.find(" J?rgen Jos? ??? "), std::string::npos) << plain;
  EXPECT_NE(plain.find(" ?2J?0;x? ?q??? "), std::string::npos) << plain;
  const std::string json = ScoreJson(b);
  EXPECT_NE(json.find("\"J\u00fcrgen Jos\u00e9 \u00c7\u00c4\u00dc\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"\u00a22J\u00a50;x\u00a3 \u00c9q\u00ff\u20a7\u0192\""), std::string::npos)
      << json;
}

}  // namespace
}  // namespace lotrin
