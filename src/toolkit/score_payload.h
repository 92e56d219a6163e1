// The coding of a score upload's payload, shared by the game's toolkit (which scrambles
// and escapes what it sends) and the score server (which undoes both): the scramble table,
// the running shift and its inverse, the escape tokens of the query text, the score
// keyword setting with its built-in default, and the default server address.
//
// Plain code over 16-bit units and bytes: it needs none of the toolkit's tables, so the
// score server links it without the game.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/string.h"  // String, Char

// Entries of the scramble table; the table repeats every 64 units of text.
constexpr int kScrambleTableSize = 64;
// The scramble works on the 92 printable units 32 (space) .. 123 ("{").
constexpr int kScrambleFirst = 32;
constexpr int kScrambleLast = 123;
constexpr int kScrambleRange = kScrambleLast - kScrambleFirst + 1;

using ScrambleTable = std::array<int, kScrambleTableSize>;

// The table for a keyword and a game number: entry i = (keyword unit i mod L + i + game)
// mod 92. Nothing when the keyword is empty or the game number is below 1 (the caller
// keeps the table it had).
std::optional<ScrambleTable> DeriveScrambleTable(std::u16string_view keyword, int gameNumber);

// Walks a text unit by unit with the running shift of one table, in either direction.
// The accumulator carries across units, so one cursor serves exactly one text, from its
// first unit on. It keeps its own copy of the table.
class ScrambleCursor {
 public:
  explicit ScrambleCursor(const ScrambleTable& table) : table_(table) {}
  // The scrambled unit (32..123) for the next unit of the text; a unit outside 32..123
  // counts as a space.
  int Scramble(int unit);
  // The plain unit (32..123) for the next scrambled unit, or -1 when the unit lies outside
  // 32..123 and so cannot come from the scramble (the cursor still advances).
  int Unscramble(int unit);

 private:
  int Advance();
  ScrambleTable table_;
  int acc_ = 0;
  int index_ = 0;
};

// One escape: a character that the query text cannot carry raw and the token sent for it.
struct ScoreEscape {
  char character;
  const char* token;  // five characters, "*!" letter "!*"
};
// The 19 escapes, in the order the game applies them. No token contains an escaped
// character, so applying them in turn equals replacing each character in one pass.
extern const std::array<ScoreEscape, 19> kScoreEscapes;

// Every escaped character replaced by its token.
std::string EscapeScorePayload(std::string_view text);
// Every token replaced by its character, read left to right. Text that merely looks like
// a token cannot be told apart from one (the scramble may produce "*!A!*"); such a payload
// decodes to something else and fails the reader's checks.
std::string UnescapeScorePayload(std::string_view text);
// True when `c` is one of the escaped characters (and so never appears raw in a query).
bool IsEscapedCharacter(char c);

// The score server's address when the deployment names none: where the local server
// started beside the game listens, so the game's default and the server's agree.
extern const char* const kDefaultScoreHost;

// The environment variable through which a deployment gives its own score keyword.
extern const char* const kScoreKeywordVariable;
// The score keyword used when the deployment sets none: 58 characters, mixed case.
extern const char* const kDefaultScoreKeyword;
// The score keyword as the deployment sets it, read as UTF-8: the built-in phrase when
// the setting is unset or empty; nothing when it is not UTF-8 text (then the game sends
// no scores and the score server refuses to start).
std::optional<String> ScoreKeywordSetting();
