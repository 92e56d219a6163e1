// The shared payload coding: unscramble undoes scramble, unescape undoes escape.
#include "toolkit/score_payload.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string ScrambleText(const ScrambleTable& table, const std::string& text) {
  ScrambleCursor cursor(table);
  std::string out;
  for (unsigned char c : text) out += static_cast<char>(cursor.Scramble(c));
  return out;
}

TEST(ScorePayloadTest, UnscrambleUndoesScrambleForEveryPrintableUnit) {
  struct Case {
    std::u16string keyword;
    int game;
  } cases[] = {{u"Pellory", 516},
               {u"Crates Rest On Pads When The Shove Lands Just Right Today.", 516},
               {u"\u00e9\uffff", 1},
               {u"x", 9999}};
  // Every unit 32..123, twice, so both halves meet different table entries; longer than
  // the table so it wraps.
  std::string text;
  for (int round = 0; round < 2; ++round) {
    for (int u = kScrambleFirst; u <= kScrambleLast; ++u) text += static_cast<char>(u);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.game);
    const auto table = DeriveScrambleTable(c.keyword, c.game);
    ASSERT_TRUE(table.has_value());
    const std::string scrambled = ScrambleText(*table, text);
    EXPECT_NE(scrambled, text);
    ScrambleCursor back(*table);
    std::string plain;
    for (unsigned char s : scrambled) plain += static_cast<char>(back.Unscramble(s));
    EXPECT_EQ(plain, text);
  }
}

TEST(ScorePayloadTest, TableNeedsKeywordAndGameNumber) {
  EXPECT_FALSE(DeriveScrambleTable(u"", 516).has_value());
  EXPECT_FALSE(DeriveScrambleTable(u"Pellory", 0).has_value());
  // A huge game number gives the same entries as the sum taken without overflow.
  const auto big = DeriveScrambleTable(u"A", 2147483647);
  ASSERT_TRUE(big.has_value());
  EXPECT_EQ((*big)[0], static_cast<int>((65LL + 0 + 2147483647LL) % 92));
}

TEST(ScorePayloadTest, UnscrambleRejectsUnitsTheScrambleNeverWrites) {
  const ScrambleTable zeros{};
  ScrambleCursor cursor(zeros);
  EXPECT_EQ(cursor.Unscramble('A'), 'A');
  EXPECT_EQ(cursor.Unscramble(31), -1);
  EXPECT_EQ(cursor.Unscramble(124), -1);
  EXPECT_EQ(cursor.Unscramble(0xE9), -1);
}

TEST(ScorePayloadTest, EscapeTokensRoundTrip) {
  EXPECT_EQ(EscapeScorePayload("a b{c"), "a*!U!*b*!J!*c");
  std::string every;
  for (const ScoreEscape& e : kScoreEscapes) every += e.character;
  every += "plain*!text!";
  const std::string escaped = EscapeScorePayload(every);
  for (const ScoreEscape& e : kScoreEscapes) {
    EXPECT_EQ(escaped.find(e.character), std::string::npos) << e.character;
    EXPECT_TRUE(IsEscapedCharacter(e.character));
  }
  EXPECT_EQ(UnescapeScorePayload(escaped), every);
  EXPECT_FALSE(IsEscapedCharacter('*'));
  // Something that only looks like a token stays as it is.
  EXPECT_EQ(UnescapeScorePayload("*!Z!**!A!"), "*!Z!**!A!");
}

}  // namespace
