// The coding of a score upload's payload: scramble table, running shift, escape tokens
// and the keyword setting.
#include "toolkit/score_payload.h"

#include <cstdlib>  // getenv: the deployment's score keyword

// ---------------------------------------------------------------------------
// Scramble
// ---------------------------------------------------------------------------

std::optional<ScrambleTable> DeriveScrambleTable(std::u16string_view keyword, int gameNumber) {
  if (keyword.empty() || gameNumber < 1) return std::nullopt;
  ScrambleTable table{};
  const std::size_t length = keyword.size();
  for (int i = 0; i < kScrambleTableSize; ++i) {
    // Units are at most 65535 and i below 64: the sum fits an int for any game number
    // the table is built for, since the game number is taken modulo 92 first.
    const int unit = keyword[static_cast<std::size_t>(i) % length];
    table[i] = (unit + i + gameNumber % kScrambleRange) % kScrambleRange;
  }
  return table;
}

// Adds the next table entry to the accumulator and returns it.
int ScrambleCursor::Advance() {
  acc_ = (acc_ + table_[index_]) % kScrambleRange;
  index_ = (index_ + 1) % kScrambleTableSize;
  return acc_;
}

int ScrambleCursor::Scramble(int unit) {
  const int d = (unit >= kScrambleFirst && unit <= kScrambleLast) ? unit - kScrambleFirst : 0;
  return (d + Advance()) % kScrambleRange + kScrambleFirst;
}

int ScrambleCursor::Unscramble(int unit) {
  const int acc = Advance();
  if (unit < kScrambleFirst || unit > kScrambleLast) return -1;
  return (unit - kScrambleFirst - acc + kScrambleRange) % kScrambleRange + kScrambleFirst;
}

// ---------------------------------------------------------------------------
// Escape tokens
// ---------------------------------------------------------------------------

const std::array<ScoreEscape, 19> kScoreEscapes = {{
    {'&', "*!A!*"}, {'\\', "*!B!*"}, {'\'', "*!C!*"}, {'`', "*!D!*"}, {'"', "*!E!*"},
    {'/', "*!F!*"}, {'>', "*!G!*"},  {'#', "*!H!*"},  {'^', "*!I!*"}, {'{', "*!J!*"},
    {'}', "*!K!*"}, {'<', "*!L!*"},  {'|', "*!M!*"},  {'%', "*!P!*"}, {'?', "*!Q!*"},
    {'+', "*!R!*"}, {'$', "*!S!*"},  {',', "*!T!*"},  {' ', "*!U!*"},
}};

namespace {

constexpr std::size_t kTokenLength = 5;

// The escape whose token starts at `text`, if one does.
const ScoreEscape* TokenAt(std::string_view text) {
  if (text.size() < kTokenLength || text[0] != '*' || text[1] != '!' || text[3] != '!' ||
      text[4] != '*') {
    return nullptr;
  }
  for (const ScoreEscape& e : kScoreEscapes) {
    if (e.token[2] == text[2]) return &e;
  }
  return nullptr;
}

}  // namespace

bool IsEscapedCharacter(char c) {
  for (const ScoreEscape& e : kScoreEscapes) {
    if (e.character == c) return true;
  }
  return false;
}

std::string EscapeScorePayload(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    const ScoreEscape* escape = nullptr;
    for (const ScoreEscape& e : kScoreEscapes) {
      if (e.character == c) escape = &e;
    }
    if (escape != nullptr) {
      out += escape->token;
    } else {
      out += c;
    }
  }
  return out;
}

std::string UnescapeScorePayload(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (const ScoreEscape* e = TokenAt(text.substr(i))) {
      out += e->character;
      i += kTokenLength;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------

const char* const kDefaultScoreHost = "127.0.0.1:8516";

const char* const kScoreKeywordVariable = "PELLORY_SCORE_KEYWORD";
const char* const kDefaultScoreKeyword =
    "Crates Rest On Pads When The Shove Lands Just Right Today.";

std::optional<String> ScoreKeywordSetting() {
  const char* value = std::getenv(kScoreKeywordVariable);
  if (value == nullptr || value[0] == '\0') return String(kDefaultScoreKeyword);
  return String::FromUtf8(value);
}
